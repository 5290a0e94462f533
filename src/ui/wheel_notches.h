#pragma once

namespace korvale {

// Turns a wheel's angle deltas into whole notches (120 eighths of a degree
// each), keeping the rest, so a touchpad's small deltas add up to notches.
class WheelNotches final {
  public:
    // The whole notches `angleDelta` completes; positive is away from the listener.
    [[nodiscard]] int Take(int angleDelta);

  private:
    int rest_ = 0;
};

// The volume step of one notch.
inline constexpr int kVolumeWheelStep = 5;

}  // namespace korvale
