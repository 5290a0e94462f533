#include "change_signal.h"

namespace korvale {

void ChangeSignal::Notify() {
    // Taking the lock orders this notification after any waiter's predicate check.
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

}  // namespace korvale
