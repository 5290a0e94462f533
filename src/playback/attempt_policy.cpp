/*
 * Turns a station's addresses into an attempt order, then steps through them as a state machine
 * run on the caller's clock. Start resets and opens index 0. Each failure or timeout goes through
 * Next to Open at the following index. Running past the end sets a backoff wait, after which
 * DeadlineReached opens index 0 again. A round is judged offline only if every failure in it was
 * Unreachable.
 */
#include "attempt_policy.h"

#include <algorithm>

#include "station_addresses.h"

namespace korvale {
namespace {

void AddOnce(std::vector<std::string>& order, const std::string& url) {
    if (!url.empty() && std::find(order.begin(), order.end(), url) == order.end())
        order.push_back(url);
}

}  // namespace

std::vector<std::string> AttemptOrder(const std::optional<std::string>& worked,
                                      const std::string& listUrl,
                                      const std::vector<std::string>& alternatives) {
    // Only stream addresses, each once: the list's first, then the alternatives.
    const std::vector<std::string> known = StationAddresses(listUrl, alternatives);
    // The remembered address leads only while it is still known; worked "b" with known {a, b, c}
    // gives {b, a, c}, and AddOnce drops the second "b".
    if (!worked || std::find(known.begin(), known.end(), *worked) == known.end())
        return known;
    std::vector<std::string> order{*worked};
    for (const auto& url : known)
        AddOnce(order, url);
    return order;
}

AttemptPolicy::Step AttemptPolicy::Start(std::vector<std::string> addresses,
                                         Clock::time_point now) {
    // Reset comes first, so a previous request's backoff and offline verdict do not carry into
    // this one.
    Reset();
    addresses_ = std::move(addresses);
    return Open(0, now);
}

AttemptPolicy::Step AttemptPolicy::Open(std::size_t index, Clock::time_point now) {
    Step step;
    if (index >= addresses_.size()) {
        // A round without any address counts as failed, not as offline.
        offline_ = !addresses_.empty() && onlyUnreachable_;
        onlyUnreachable_ = true;
        phase_ = Phase::WaitingToRetry;
        deadline_ = now + backoff_.NextDelay();
        step.roundFailed = true;
        return step;
    }
    index_ = index;
    phase_ = Phase::Trying;
    deadline_ = now + settings_.attemptLimit;
    step.open = addresses_[index];
    return step;
}

void AttemptPolicy::AudioStarted() {
    // A late report, after a failure moved on or after Reset, changes nothing.
    if (phase_ != Phase::Trying)
        return;
    phase_ = Phase::Playing;
    offline_ = false;
    onlyUnreachable_ = true;
    backoff_.Reset();
}

AttemptPolicy::Step AttemptPolicy::Next(Failure why, Clock::time_point now) {
    // A single failure that is not Unreachable clears the offline verdict for the whole round.
    if (why != Failure::Unreachable)
        onlyUnreachable_ = false;
    return Open(index_ + 1, now);
}

AttemptPolicy::Step AttemptPolicy::AttemptFailed(Failure why, Clock::time_point now) {
    if (phase_ != Phase::Trying)
        return {};
    return Next(why, now);
}

AttemptPolicy::Step AttemptPolicy::DeadlineReached(Failure timeoutKind, Clock::time_point now) {
    // An early call does nothing, so a timer that fires slightly early is harmless.
    if (now < deadline_)
        return {};
    if (phase_ == Phase::Trying)
        return Next(timeoutKind, now);
    if (phase_ == Phase::WaitingToRetry)
        return Open(0, now);
    return {};
}

void AttemptPolicy::Reset() {
    phase_ = Phase::Idle;
    addresses_.clear();
    index_ = 0;
    onlyUnreachable_ = true;
    offline_ = false;
    backoff_.Reset();
}

std::optional<AttemptPolicy::Clock::time_point> AttemptPolicy::Deadline() const {
    if (phase_ == Phase::Trying || phase_ == Phase::WaitingToRetry)
        return deadline_;
    return std::nullopt;
}

const std::string& AttemptPolicy::Current() const {
    static const std::string none;
    if (phase_ == Phase::Trying || phase_ == Phase::Playing)
        return addresses_[index_];
    return none;
}

int AttemptPolicy::SecondsToRetry(Clock::time_point now) const {
    if (phase_ != Phase::WaitingToRetry || now >= deadline_)
        return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now);
    // Rounds up: 2500 ms left gives 3, and 1 ms left gives 1.
    return static_cast<int>((left.count() + 999) / 1000);
}

std::optional<AttemptPolicy::Clock::time_point> AttemptPolicy::NextWake(
    Clock::time_point now) const {
    const auto due = Deadline();
    if (!due || phase_ != Phase::WaitingToRetry)
        return due;
    const int seconds = SecondsToRetry(now);
    if (seconds <= 1)
        return due;
    // With 2500 ms left, seconds is 3 and the wake comes 2000 ms before the deadline, just when
    // the countdown turns from 3 to 2.
    return *due - std::chrono::seconds(seconds - 1);
}

}  // namespace korvale
