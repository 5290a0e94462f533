#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "reconnect_policy.h"

namespace korvale {

// The order in which a station's addresses are tried: the one that played
// last time first, then the list's address, then the alternatives in their
// order. Empty and repeated addresses are left out. An address that worked
// once but is no longer among the station's addresses is not tried: the host
// may have moved and the lists know better.
[[nodiscard]] std::vector<std::string> AttemptOrder(const std::optional<std::string>& worked,
                                                    const std::string& listUrl,
                                                    const std::vector<std::string>& alternatives);

// How one station is brought to play: each address in turn, each given a time
// limit to start its audio; when all of them failed once, the whole set again
// after 1, 2, 4 ... 30 s, for as long as the caller keeps it going. Pure: the
// caller passes the time and carries out what each step asks for.
class AttemptPolicy final {
  public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        // An attempt whose audio has not started by then has failed.
        std::chrono::milliseconds attemptLimit{8000};
        // The waits between rounds; `steady` is not used here.
        ReconnectPolicy::Settings retry{};
    };

    // Why an attempt failed. A round in which every attempt was Unreachable
    // (no name resolved, no host answered) means the network is down.
    enum class Failure { Unreachable, Other };

    enum class Phase { Idle, Trying, WaitingToRetry, Playing };

    // What the caller does next.
    struct Step {
        std::optional<std::string> open;  // open this address now
        bool roundFailed = false;         // every address failed once: the retry is set
    };

    AttemptPolicy() = default;
    explicit AttemptPolicy(Settings settings) : settings_(settings), backoff_(settings.retry) {}

    // A new play request for `addresses` (in AttemptOrder); the step opens the
    // first. An empty set fails the round at once.
    [[nodiscard]] Step Start(std::vector<std::string> addresses, Clock::time_point now);
    // The address opened last produced audio.
    void AudioStarted();
    // The address opened last failed (the player reported an error or an end).
    [[nodiscard]] Step AttemptFailed(Failure why, Clock::time_point now);
    // The deadline passed: an attempt that did not start its audio has failed
    // with `timeoutKind`, or a waited-out retry opens the first address again.
    // Before the deadline nothing happens.
    [[nodiscard]] Step DeadlineReached(Failure timeoutKind, Clock::time_point now);
    // A stop or another station: forget everything.
    void Reset();

    [[nodiscard]] Phase CurrentPhase() const { return phase_; }
    // When DeadlineReached has to be called: the attempt's limit or the retry.
    [[nodiscard]] std::optional<Clock::time_point> Deadline() const;
    // The address of the attempt under way, or the one that plays.
    [[nodiscard]] const std::string& Current() const;
    // The last round failed only on unreachable hosts.
    [[nodiscard]] bool Offline() const { return offline_; }
    // Whole seconds until the retry, rounded up; 0 when none is waited for.
    [[nodiscard]] int SecondsToRetry(Clock::time_point now) const;
    // When the caller has something to do next: the deadline, or before a
    // retry the moment SecondsToRetry drops by one, so a countdown moves on
    // time. None in the phases without a deadline.
    [[nodiscard]] std::optional<Clock::time_point> NextWake(Clock::time_point now) const;

  private:
    Step Open(std::size_t index, Clock::time_point now);
    Step Next(Failure why, Clock::time_point now);

    Settings settings_{};
    ReconnectPolicy backoff_{settings_.retry};
    Phase phase_ = Phase::Idle;
    std::vector<std::string> addresses_;
    std::size_t index_ = 0;
    bool onlyUnreachable_ = true;  // in the round under way
    bool offline_ = false;
    Clock::time_point deadline_{};
};

}  // namespace korvale
