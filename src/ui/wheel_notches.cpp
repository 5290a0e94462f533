#include "wheel_notches.h"

namespace korvale {
namespace {

constexpr int kNotch = 120;

}  // namespace

int WheelNotches::Take(int angleDelta) {
    // A turn back the other way drops what was left of the old direction.
    if ((rest_ > 0 && angleDelta < 0) || (rest_ < 0 && angleDelta > 0))
        rest_ = 0;
    rest_ += angleDelta;
    const int notches = rest_ / kNotch;
    rest_ -= notches * kNotch;
    return notches;
}

}  // namespace korvale
