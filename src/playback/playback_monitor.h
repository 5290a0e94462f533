#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "reconnect_policy.h"
#include "worker.h"

namespace korvale {

class MediaPlayer;
class Session;

// What the playback monitor shows. Every call comes from the monitor's
// thread; the window's implementation queues the change to the user-interface
// thread.
class PlayMonitorView {
  public:
    virtual ~PlayMonitorView();
    // The trace of one poll (`Label6`, shown only while the trace box is ticked).
    virtual void ShowTrace(const std::string& text) = 0;
    // The stream of `url` ended or dropped and is being reopened (true), or
    // plays again, or the listener moved on (false).
    virtual void ShowReconnecting(const std::string& url, bool reconnecting) = 0;
};

struct PlayMonitorTiming {
    std::chrono::milliseconds poll{100};
    // Between stopping the old stream and opening the new one.
    std::chrono::milliseconds switchPause{500};
    // Polls in a row that find the player still opening under a play request
    // before it counts as stalled.
    int stallPolls = 100;
    ReconnectPolicy::Settings reconnect{};
};

// The playback monitor. Every poll while `PlayWorkerRun` is 1 it carries out
// the play request of the session on the player:
// - Play with a `CurrentUrl` other than `MonitoredUrl`: stops the player,
//   pauses, opens `CurrentUrl` (only a stream address reaches the player),
//   plays and lifts the player's mute;
// - Stop: stops the player and sets the request back to Idle;
// - a player that stays opening for `stallPolls` polls sets `PlayStartedFlag`;
//   while that is 1 play requests are left to the play control;
// - Play whose stream ended, dropped or failed: reopens it after the
//   waits of ReconnectPolicy, until it plays again or the listener stops or
//   picks another station.
// A poll waits on the session's change signal, so a stop or a new station is
// seen at once. A failure the player reports during a poll (an exception)
// ends only that poll and is logged. On leaving, `PlayWorkerRun` is 2.
class TPlayThread final : public Worker {
  public:
    TPlayThread(Session& session, MediaPlayer& player, std::shared_ptr<PlayMonitorView> view,
                PlayMonitorTiming timing = {});

  protected:
    void Execute() override;

  private:
    using Clock = ReconnectPolicy::Clock;

    [[nodiscard]] bool Running() const;
    void WaitForPoll();
    void Poll();
    void Switch();
    void KeepStreamAlive(int playState);
    void EndReconnect();

    Session& s_;
    MediaPlayer& player_;
    std::shared_ptr<PlayMonitorView> view_;
    PlayMonitorTiming timing_;
    int stallCount_ = 0;

    // Reopening a dropped stream (monitor thread only).
    ReconnectPolicy reconnect_;
    bool reconnecting_ = false;
    std::string reconnectUrl_;
    std::optional<Clock::time_point> attemptDue_;
};

}  // namespace korvale
