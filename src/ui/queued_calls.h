#pragma once

#include <functional>
#include <mutex>

#include <QMetaObject>
#include <QPointer>

namespace korvale {

// Hands calls from worker threads to one `Target` object, to run later on the
// thread it lives on (the user-interface thread). Detached, or once the
// target is gone, a call is dropped unrun: a worker still running at exit
// never touches a destroyed widget. Whoever lets go of a call last destroys
// it, here or on the target's thread.
template <class Target>
class QueuedCalls final {
  public:
    QueuedCalls() = default;
    QueuedCalls(const QueuedCalls&) = delete;
    QueuedCalls& operator=(const QueuedCalls&) = delete;

    void Attach(Target* target) {
        std::lock_guard lock(mutex_);
        target_ = target;
    }
    void Detach() { Attach(nullptr); }

    void Queue(std::function<void(Target&)> call) {
        std::lock_guard lock(mutex_);
        if (!target_)
            return;
        QPointer<Target> guard(target_);
        QMetaObject::invokeMethod(
            target_,
            [guard, call = std::move(call)] {
                if (guard)
                    call(*guard);
            },
            Qt::QueuedConnection);
    }

  private:
    std::mutex mutex_;
    Target* target_ = nullptr;
};

}  // namespace korvale
