#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace korvale {

// When playback ends after a chosen time, and how loud it plays until then:
// full volume, then falling evenly to silence over the last kSleepFade.
// Pure: the caller passes the time, so a test can run it on a clock of its own.
inline constexpr std::chrono::seconds kSleepFade{30};

class SleepTimer final {
  public:
    using Clock = std::chrono::steady_clock;

    void Start(std::chrono::seconds length, Clock::time_point now);
    void Cancel();
    [[nodiscard]] bool Running() const { return end_.has_value(); }
    // Whole seconds left, rounded up; zero when due or not running.
    [[nodiscard]] std::chrono::seconds Remaining(Clock::time_point now) const;
    [[nodiscard]] bool Due(Clock::time_point now) const;
    [[nodiscard]] bool Fading(Clock::time_point now) const;
    // `volume` (0..100) scaled for `now`: unchanged before the fade and when
    // not running, 0 once due.
    [[nodiscard]] int VolumeAt(int volume, Clock::time_point now) const;

  private:
    std::optional<Clock::time_point> end_;
};

// "29:59", or "1:29:59" from an hour up.
[[nodiscard]] std::string RemainingText(std::chrono::seconds remaining);

}  // namespace korvale
