#pragma once

namespace korvale {

// Counts handlers under way on the user-interface thread. A handler that shows
// a message box runs the event loop, so a timer can fire in the middle of it;
// the timer asks Active() before it changes what the handler works on.
class NestingCount final {
  public:
    class Scope final {
      public:
        explicit Scope(NestingCount& count) : count_(count) { ++count_.depth_; }
        ~Scope() { --count_.depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        NestingCount& count_;
    };

    [[nodiscard]] Scope Enter() { return Scope(*this); }
    [[nodiscard]] bool Active() const { return depth_ > 0; }

  private:
    int depth_ = 0;
};

}  // namespace korvale
