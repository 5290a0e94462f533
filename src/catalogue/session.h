#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "change_signal.h"
#include "shared_text.h"
#include "watched.h"
#include "worker.h"
#include "worker_states.h"

namespace korvale {

using Flag = Watched<std::uint8_t>;   // one byte holding 0 or 1
using State = Watched<std::int32_t>;  // numbered states
using RunState = Watched<RunFlag>;

// The process-wide state through which the window and its workers cooperate.
// Every member carries the name the rest of the program knows it by. Flags and
// integers are atomic and pulse `Changed` when written, so any thread can wait
// for them without polling; texts read whole under a short lock.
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
    SharedText WorkPath;
    SharedText WorkFile;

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

    // Directory server, lists and update.
    SharedText AppServer{&Changed};
    Flag ServerKnown{Changed};
    Flag HttpBusy{Changed};
    Flag AreaListReady{Changed};
    Flag RecommendListReady{Changed};
    Flag ChannelListReady{Changed};
    SharedText UpdateUrl{&Changed};
    State UpdateSignal{Changed};
    Flag NoUpdateFound{Changed};
    Flag InstallOnExit{Changed};

    // Lists shown (user-interface thread only, except where noted).
    std::atomic<std::int32_t> ListLevel{0};
    SharedText ListFilter;
    SharedText BreadcrumbPath;
    SharedText ParentId;
    Flag FavouritesShown{Changed};
    Flag FavouritesChanged{Changed};
    Flag AddFromPopup{Changed};

    // Playback.
    State PlayMode{Changed};
    Flag IsPlaying{Changed};
    Flag PlaylistDirty{Changed};
    SharedText CurrentStationId{&Changed};
    SharedText CurrentUrl{&Changed};
    SharedText MonitoredUrl{&Changed};
    State PlayRequestState{Changed};
    Flag PlayStartedFlag{Changed};
    std::atomic<double> PlayStartTime{0.0};  // time of day as a fraction of a day
    Flag Muted{Changed};
    Flag VolumeDragging{Changed};
    std::atomic<std::int32_t> SavedVolume{0};

    // Logos.
    SharedText LogoStationId{&Changed};
    SharedText ShownLogoId{&Changed};

    // Window chrome.
    Flag MenuAreaToggle{Changed};
    std::atomic<std::int32_t> MouseDownX{0};
    std::atomic<std::int32_t> MouseDownY{0};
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
