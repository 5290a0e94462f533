#pragma once

#include <functional>
#include <memory>

class QObject;

namespace korvale {

// Hands calls from worker threads to one target object, to run later on the
// thread it lives on (the user-interface thread), in the order they came.
// Detached, or once the target is gone, a call is dropped unrun: a worker
// still running at exit never touches a destroyed widget. A dropped call is
// let go outside the queue's lock, here or on the target's thread.
//
// The calls wait in a queue of its own, under a standard mutex, and only a
// bare "run the queue" call crosses Qt's event queue. So every hand-over is
// ordered by a lock that ThreadSanitizer sees, also in a build whose Qt is not
// instrumented.
class CallQueue final {
  public:
    CallQueue();
    ~CallQueue();
    CallQueue(const CallQueue&) = delete;
    CallQueue& operator=(const CallQueue&) = delete;

    // On the target's thread; the queue then serves `target`.
    void Attach(QObject* target);
    // On the target's thread, before the target goes; drops the waiting calls.
    void Detach();
    // Runs `call` later on the target's thread, if the target still exists.
    // Callable from any thread.
    void Queue(std::function<void(QObject& target)> call);

    struct Mailbox;

  private:
    std::shared_ptr<Mailbox> mailbox_;
};

// A CallQueue whose calls take the target as what it is.
template <class Target>
class QueuedCalls final {
  public:
    QueuedCalls() = default;
    QueuedCalls(const QueuedCalls&) = delete;
    QueuedCalls& operator=(const QueuedCalls&) = delete;

    void Attach(Target* target) { queue_.Attach(target); }
    void Detach() { queue_.Detach(); }

    void Queue(std::function<void(Target&)> call) {
        // The queue only ever runs a call on the Target it was attached to.
        queue_.Queue(
            [call = std::move(call)](QObject& target) { call(static_cast<Target&>(target)); });
    }

  private:
    CallQueue queue_;
};

}  // namespace korvale
