#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace korvale {

// One condition that every writer of a watched value pulses. Waiters re-check
// their own predicate, so a single signal can serve many flags without lost
// wake-ups and without anyone polling.
class ChangeSignal final {
  public:
    ChangeSignal() = default;
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    void Notify();

    // Waits until pred() holds or the timeout passes; returns pred().
    template <class Pred>
    bool WaitFor(std::chrono::milliseconds timeout, Pred pred) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, pred);
    }

    // Waits until pred() holds, however long that takes.
    template <class Pred>
    void Wait(Pred pred) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, pred);
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace korvale
