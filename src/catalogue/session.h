#pragma once

#include <cstdint>
#include <string>

#include "change_signal.h"
#include "session_states.h"
#include "shared_text.h"
#include "watched.h"
#include "worker.h"
#include "worker_states.h"

namespace korvale {

using Flag = Watched<std::uint8_t>;  // one byte holding 0 or 1
using RunState = Watched<RunFlag>;   // a worker's run flag

// The process-wide state through which the window and its workers cooperate:
// only what a worker reads or writes lives here; what the window alone keeps
// between its handlers is its own (WindowState). Every member carries the name
// the rest of the program knows it by. Flags and states are atomic and pulse
// `Changed` when written, so any thread can wait for them without polling;
// texts read whole under a short lock.
//
// The program uses the one instance from TheSession(); tests build their own.
class Session final {
  public:
    Session() = default;
    // Joins the workers first: they use the members below until they end.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ChangeSignal Changed;

    // Paths. Both are set before any worker starts and never change afterwards,
    // so plain strings are safe to read from every thread. They end in the
    // platform's separator.
    std::string DataDir;
    std::string AppDir;

    // Workers and their run flags. The handles own the workers' threads; a
    // session ends only after every one of them has been joined.
    WorkerHandle SyncWorker;
    RunState SyncWorkerRun{Changed};
    WorkerHandle LogoWorker;
    RunState LogoWorkerRun{Changed};
    Flag LogoRestartRequest{Changed};
    WorkerHandle PlayWorker;
    RunState PlayWorkerRun{Changed};
    WorkerHandle ManualChecker;
    Watched<ManualCheckPhase> ManualCheckState{Changed};
    Flag ClosingFlag{Changed};
    Flag TraceWanted{Changed};  // 1 while the window's trace box is ticked: workers show they run

    // Directory server, lists and update.
    SharedText AppServer{&Changed};    // host[:port] of the application server, once learnt
    Flag ServerKnown{Changed};         // 1 once `AppServer` is set
    Flag HttpBusy{Changed};            // 1 while a thread holds the shared HTTP client
    Flag AreaListReady{Changed};       // 0 after the area list failed to download
    Flag RecommendListReady{Changed};  // 0 after the recommended list failed to download
    Flag ChannelListReady{Changed};    // 0 after the station list failed to download
    Flag ListsRefreshed{Changed};  // 1: a list file was rewritten; the window reopens its tables
    Flag SyncSettled{Changed};  // 1 once the start-up synchronisation has ended, however it ended
    SharedText UpdateUrl{&Changed};               // the offered installer's address
    Watched<UpdateNotice> UpdateSignal{Changed};  // what the update timer has to do
    Flag NoUpdateFound{Changed};                  // the last manual check found no installer

    // Playback.
    SharedText CurrentStationId{&Changed};  // the station chosen last: resume, previous, next
    SharedText CurrentUrl{&Changed};        // the address the player should play
    SharedText MonitoredUrl{&Changed};      // the address the monitor applied last
    Watched<PlayRequest> PlayRequestState{Changed};  // what the play control asks of the monitor
    Flag PlayStartedFlag{Changed};  // 1: the player stalled; the play control drives it itself

    // Logos.
    SharedText LogoStationId{&Changed};  // the station whose logo should be on screen
    SharedText ShownLogoId{&Changed};    // the station whose logo is on screen
};

// The program's one Session. It is never destroyed: the program entry joins
// its workers itself before it returns (JoinWorkers).
Session& TheSession();

// Waits for every worker thread of the session and lets go of the workers: the
// synchronisation worker first, as it starts logo workers, then the logo
// workers (those it replaced too), the playback monitor and the manual check.
// Each must be on its way out: asked to stop, its requests cut off.
void JoinWorkers(Session& session);

// Takes the shared HTTP client: waits until `HttpBusy` is 0 and sets it to 1 in
// one step. Returns false only when `giveUp` turns true while waiting.
template <class GiveUp>
bool AcquireHttp(Session& s, GiveUp giveUp) {
    for (;;) {
        std::uint8_t idle = 0;
        if (s.HttpBusy.compare_exchange(idle, 1))
            return true;
        if (giveUp())
            return false;
        s.Changed.WaitFor(std::chrono::milliseconds(100),
                          [&] { return s.HttpBusy.load() == 0 || giveUp(); });
    }
}
inline void ReleaseHttp(Session& s) {
    s.HttpBusy.store(0);
}

}  // namespace korvale
