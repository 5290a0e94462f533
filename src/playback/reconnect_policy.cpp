#include "reconnect_policy.h"

#include <algorithm>

namespace korvale {

std::chrono::milliseconds ReconnectPolicy::NextDelay() {
    auto delay = settings_.first;
    // Doubling stops once the longest wait is reached, so it never overflows.
    for (int i = 0; i < attempts_ && delay < settings_.longest; ++i)
        delay *= 2;
    ++attempts_;
    return std::min(delay, settings_.longest);
}

void ReconnectPolicy::Playing(Clock::time_point now) {
    if (!playing_) {
        playing_ = true;
        playingSince_ = now;
    }
    if (now - playingSince_ >= settings_.steady)
        attempts_ = 0;
}

void ReconnectPolicy::NotPlaying() {
    playing_ = false;
}

void ReconnectPolicy::Reset() {
    attempts_ = 0;
    playing_ = false;
}

}  // namespace korvale
