#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attempt_policy.h"
#include "reconnect_policy.h"
#include "session_states.h"
#include "worker.h"

namespace korvale {

class MediaPlayer;
class Session;
class StationOutcomes;

// What the status line has to say about the station being brought to play.
struct AttemptReport {
    enum class Kind {
        Connecting,  // an address is being opened
        Playing,     // audio started
        Retrying,    // every address failed; the next round starts in `seconds`
        Offline,     // as Retrying, but no host could be reached at all
    };
    Kind kind = Kind::Connecting;
    int seconds = 0;
    std::string url;  // the play request's `CurrentUrl` this belongs to

    bool operator==(const AttemptReport&) const = default;
};

// What the playback monitor shows. Every call comes from the monitor's
// thread; the window's implementation queues the change to the user-interface
// thread.
class PlayMonitorView {
  public:
    virtual ~PlayMonitorView();
    // The trace of one step (`Label6`, shown only while the trace box is ticked).
    virtual void ShowTrace(const std::string& text) = 0;
    // The stream of `url` ended or dropped and is being reopened (true), or
    // plays again, or the listener moved on (false).
    virtual void ShowReconnecting(const std::string& url, bool reconnecting) = 0;
    // How the attempts on the station stand; sent only when it changes (a
    // countdown once a second). Does nothing unless overridden.
    virtual void ShowAttempt(const AttemptReport& report);
};

// A station's alternative addresses, in order of preference.
using AlternativeAddresses = std::function<std::vector<std::string>(const std::string& stationId)>;
// Whether the host of an address that failed can be reached at all.
using HostCheck = std::function<bool(const std::string& url)>;

// Where the monitor learns more about a station than its list's address.
struct PlayMonitorSources {
    std::shared_ptr<StationOutcomes> outcomes;  // null: nothing is kept
    AlternativeAddresses alternatives;          // empty: the list's address only
    HostCheck hostAnswers;                      // empty: HostAnswers()
};

struct PlayMonitorTiming {
    // Between stopping the old stream and opening the new one, at most: the
    // pause ends as soon as the player says it has stopped.
    std::chrono::milliseconds switchPause{500};
    // How long a player the monitor did not open (the start-up priming) may
    // stay opening under a play request before it counts as stalled.
    std::chrono::milliseconds stallLimit{10000};
    // After the player failed a step (threw), the step is taken again this
    // much later, event or not.
    std::chrono::milliseconds failureRetry{100};
    ReconnectPolicy::Settings reconnect{};
    // The time each address has to start its audio, and the waits between rounds.
    AttemptPolicy::Settings attempts{};
};

// The playback monitor. While `PlayWorkerRun` is Run it sleeps until the
// player reports an event, the play request, the station or the run flag
// changes, or one of its own deadlines falls due (an attempt's limit, a retry
// or its countdown's next second, a reopening, the stall limit); then it takes
// one step that carries out the session's play request on the player:
// - Play with a `CurrentUrl` other than `MonitoredUrl`: stops the player,
//   pauses until the player says it stopped, opens `CurrentUrl` (only a
//   stream address reaches the player), plays and lifts the player's mute;
//   the first time, a player already opening or playing that address muted
//   (the window's priming) is kept and only unmuted;
// - Stop: stops the player and sets the request back to Idle;
// - a player that stays opening for the stall limit sets `PlayStartedFlag`;
//   while that is 1 play requests are left to the play control;
// - Play whose stream ended, dropped or failed: reopens it after the
//   waits of ReconnectPolicy, until it plays again or the listener stops or
//   picks another station.
// A new station is tried address by address (AttemptOrder: the one that
// worked last time, the list's, the alternatives); an address fails when the
// player reports an error or an end, or when no audio started within the
// attempt limit. When all failed, the station's outcome is Failed and the set
// is tried again after growing waits, while the view counts down.
// A failure the player reports during a step (an exception) ends only that
// step and is logged. On leaving, `PlayWorkerRun` is Stopped.
//
// The monitor shares the ownership of the player, so the player lasts as long
// as any call the monitor may still make on it.
class TPlayThread final : public Worker {
  public:
    TPlayThread(Session& session, std::shared_ptr<MediaPlayer> player,
                std::shared_ptr<PlayMonitorView> view, PlayMonitorTiming timing = {},
                PlayMonitorSources sources = {});

  protected:
    void Execute() override;

  private:
    using Clock = ReconnectPolicy::Clock;
    using Wake = std::optional<Clock::time_point>;

    // What a step saw; a change of any of it wakes the monitor.
    struct Seen {
        std::uint64_t playerEvents = 0;
        PlayRequest request{};
        std::string currentUrl;
        std::string monitoredUrl;
        std::uint8_t started = 0;
        bool operator==(const Seen&) const = default;
    };

    [[nodiscard]] bool Running() const;
    [[nodiscard]] Seen Look() const;
    void WaitForChange(const Seen& seen, Wake wake);
    [[nodiscard]] Wake Step();
    [[nodiscard]] Wake WatchForStall();
    // True when it took over the window's priming instead of opening anew.
    bool Switch();
    [[nodiscard]] Wake KeepStreamAlive(int playState);
    void EndReconnect();
    void StartAttempts(const std::string& url);
    void FollowAttempts(int playState);
    void Carry(const AttemptPolicy::Step& step);
    void Open(const std::string& url);
    void Report(AttemptReport::Kind kind, int seconds = 0);
    [[nodiscard]] bool AttemptsUnderWay() const;
    // The player holds the window's silent priming of `url`, not yet taken over.
    [[nodiscard]] bool PlaysPriming(const std::string& url) const;

    Session& s_;
    std::shared_ptr<MediaPlayer> player_;  // never null
    std::shared_ptr<PlayMonitorView> view_;
    PlayMonitorTiming timing_;
    // Counted by the player's listener, on any thread.
    std::atomic<std::uint64_t> playerEvents_{0};
    // Since when a player the monitor did not open is opening (monitor thread only).
    std::optional<Clock::time_point> openingSince_;

    // Reopening a dropped stream (monitor thread only).
    ReconnectPolicy reconnect_;
    bool reconnecting_ = false;
    std::string reconnectUrl_;
    std::optional<Clock::time_point> attemptDue_;

    // Bringing a new station to play (monitor thread only).
    PlayMonitorSources sources_;
    AttemptPolicy attempts_;
    std::string stationId_;
    std::optional<AttemptReport> reported_;
    // Until the first switch: the player may hold the window's silent priming.
    bool mayAdoptPriming_ = true;
    // The primed stream taken over; the attempt on it opens nothing.
    std::string primedUrl_;
};

}  // namespace korvale
