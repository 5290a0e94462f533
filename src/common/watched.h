#pragma once

#include <atomic>

#include "change_signal.h"

namespace korvale {

// An atomic value whose writers pulse a ChangeSignal, so that a thread waiting
// for it to change sleeps instead of polling.
template <class T>
class Watched final {
  public:
    explicit Watched(ChangeSignal& signal, T initial = T{}) : signal_(signal), value_(initial) {}
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    T load() const { return value_.load(); }
    operator T() const { return value_.load(); }

    void store(T v) {
        value_.store(v);
        signal_.Notify();
    }
    Watched& operator=(T v) {
        store(v);
        return *this;
    }
    T exchange(T v) {
        T old = value_.exchange(v);
        signal_.Notify();
        return old;
    }
    bool compare_exchange(T& expected, T desired) {
        bool done = value_.compare_exchange_strong(expected, desired);
        if (done)
            signal_.Notify();
        return done;
    }

    ChangeSignal& Signal() const { return signal_; }

  private:
    ChangeSignal& signal_;
    std::atomic<T> value_;
};

}  // namespace korvale
