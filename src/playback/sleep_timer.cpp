/*
 * Keeps an optional end time and, for a time the caller passes in, derives the seconds left,
 * whether the end or the last kSleepFade has been reached, and a volume that falls linearly to
 * zero across that fade; RemainingText formats the seconds left.
 */
#include "sleep_timer.h"

#include <algorithm>
#include <cstdio>

namespace korvale {

void SleepTimer::Start(std::chrono::seconds length, Clock::time_point now) {
    end_ = now + length;
}

void SleepTimer::Cancel() {
    end_.reset();
}

std::chrono::seconds SleepTimer::Remaining(Clock::time_point now) const {
    if (!end_ || now >= *end_)
        return std::chrono::seconds{0};
    // Rounded up, so 0.2 s left still reads as one second.
    return std::chrono::ceil<std::chrono::seconds>(*end_ - now);
}

bool SleepTimer::Due(Clock::time_point now) const {
    return end_ && now >= *end_;
}

bool SleepTimer::Fading(Clock::time_point now) const {
    return end_ && now >= *end_ - kSleepFade;
}

int SleepTimer::VolumeAt(int volume, Clock::time_point now) const {
    volume = std::clamp(volume, 0, 100);
    if (!Fading(now))
        return volume;
    if (Due(now))
        return 0;
    const double left =
        std::chrono::duration<double>(*end_ - now) / std::chrono::duration<double>(kSleepFade);
    // Rounded up, so the sound stays until the very end of the fade.
    const double scaled = volume * left;
    const int whole = static_cast<int>(scaled);
    // Example: volume 50 with 7 s of the 30 s fade left gives 50 × 7/30 = 11.67, which rounds up
    // to 12.
    return std::clamp(whole < scaled ? whole + 1 : whole, 0, volume);
}

std::string RemainingText(std::chrono::seconds remaining) {
    // A negative count shows as "00:00"; 5399 s gives "1:29:59".
    const long long total = std::max<long long>(remaining.count(), 0);
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long seconds = total % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, seconds);
    return text;
}

}  // namespace korvale
