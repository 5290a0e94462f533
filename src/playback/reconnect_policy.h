#pragma once

#include <chrono>

namespace korvale {

// How long to wait before reopening a stream that ended or dropped while the
// listener still wants it: 1, 2, 4 ... seconds, at most 30 s apart. After the
// stream has played on without a break for a while, a later drop starts again
// from the shortest wait, so a server that cuts the stream after every few
// seconds is not hammered.
class ReconnectPolicy final {
  public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds longest{30000};
        // Unbroken playing that counts as recovered.
        std::chrono::milliseconds steady{10000};
    };

    ReconnectPolicy() = default;
    explicit ReconnectPolicy(Settings settings) : settings_(settings) {}

    // The wait before the next attempt; each call doubles the one after it,
    // up to the longest.
    [[nodiscard]] std::chrono::milliseconds NextDelay();

    // Sound is playing at `now`. Once it has played since `steady` ago without
    // a call of NotPlaying in between, the waits start again from the first.
    void Playing(Clock::time_point now);
    // The stream is not playing (opening, ended, failed).
    void NotPlaying();

    // A new station or a stop: forget the attempts.
    void Reset();

    [[nodiscard]] int Attempts() const { return attempts_; }

  private:
    Settings settings_{};
    int attempts_ = 0;
    bool playing_ = false;
    Clock::time_point playingSince_{};
};

}  // namespace korvale
