/*
 * Guards one string with a mutex so that Get and Empty see a whole value. Set swaps the new value
 * in, then pulses the signal once the lock is released.
 */
#include "shared_text.h"

#include "change_signal.h"

namespace korvale {

std::string SharedText::Get() const {
    std::lock_guard lock(mutex_);
    return value_;
}

void SharedText::Set(std::string value) {
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    if (signal_)
        signal_->Notify();
}

bool SharedText::Empty() const {
    std::lock_guard lock(mutex_);
    return value_.empty();
}

}  // namespace korvale
