#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace korvale {

// Hands work from worker threads to the user-interface thread. Workers keep a
// shared reference; the window detaches itself when it goes, after which
// posts are dropped, so a worker still running at exit never touches a
// destroyed widget. Work that was posted but had not run by then is dropped
// too, on the user-interface thread.
//
// The work waits in a queue of the relay's own, under a standard mutex, and
// only a bare "run the queue" call crosses Qt's event queue. So every
// hand-over is ordered by a lock that ThreadSanitizer sees, also in a build
// whose Qt is not instrumented.
class UiRelay final {
  public:
    UiRelay();
    ~UiRelay();
    UiRelay(const UiRelay&) = delete;
    UiRelay& operator=(const UiRelay&) = delete;

    // On the user-interface thread; the relay then serves `target`.
    void Attach(QWidget* target);

    // Runs `work` later on the user-interface thread, if the window still
    // exists. Callable from any thread; the works run in the order posted.
    void Post(std::function<void(QWidget& target)> work);
    // On the user-interface thread, before the target goes.
    void Detach();

    struct Mailbox;

  private:
    std::shared_ptr<Mailbox> mailbox_;
};

}  // namespace korvale
