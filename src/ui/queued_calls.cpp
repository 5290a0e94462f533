#include "queued_calls.h"

#include <deque>
#include <mutex>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace korvale {

class QueueReceiver;

struct CallQueue::Mailbox {
    std::mutex mutex;
    QueueReceiver* receiver = nullptr;  // a child of the target; null once detached
    std::deque<std::function<void(QObject&)>> calls;
    bool runPosted = false;  // a RunQueue call is on its way
};

// Lives on the target's thread as a child of the target, so Qt's event queue
// delivers the call to run the queue there, and so it goes with the target.
// Qt makes and frees the queued call itself: nothing a worker writes is read
// through Qt's queue, where ThreadSanitizer could not see the order.
class QueueReceiver final : public QObject {
    Q_OBJECT

  public:
    QueueReceiver(std::shared_ptr<CallQueue::Mailbox> mailbox, QObject* target)
        : QObject(target), mailbox_(std::move(mailbox)), target_(target) {}

    ~QueueReceiver() override {
        std::deque<std::function<void(QObject&)>> dropped;
        std::lock_guard lock(mailbox_->mutex);
        if (mailbox_->receiver != this)
            return;
        mailbox_->receiver = nullptr;
        dropped.swap(mailbox_->calls);
    }

    Q_INVOKABLE void RunQueue() {
        {
            std::lock_guard lock(mailbox_->mutex);
            if (mailbox_->receiver == this)
                mailbox_->runPosted = false;
        }
        // One call at a time, each taken under the lock and run outside it: a
        // call may show a modal box, during which workers go on queueing and
        // the calls after it run from that box's event loop, still in order.
        const QPointer<QueueReceiver> alive(this);
        for (;;) {
            std::function<void(QObject&)> call;
            {
                std::lock_guard lock(mailbox_->mutex);
                if (mailbox_->receiver != this || mailbox_->calls.empty())
                    return;
                call = std::move(mailbox_->calls.front());
                mailbox_->calls.pop_front();
            }
            call(*target_);
            if (!alive)
                return;
        }
    }

  private:
    std::shared_ptr<CallQueue::Mailbox> mailbox_;
    QObject* target_;
};

CallQueue::CallQueue() : mailbox_(std::make_shared<Mailbox>()) {}

CallQueue::~CallQueue() = default;

void CallQueue::Attach(QObject* target) {
    if (!target) {
        Detach();
        return;
    }
    auto* receiver = new QueueReceiver(mailbox_, target);  // owned by target
    // Calls waiting for an earlier target are not for this one.
    std::deque<std::function<void(QObject&)>> dropped;
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = receiver;
    mailbox_->runPosted = false;
    dropped.swap(mailbox_->calls);
}

void CallQueue::Detach() {
    std::deque<std::function<void(QObject&)>> dropped;
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = nullptr;
    dropped.swap(mailbox_->calls);
}

void CallQueue::Queue(std::function<void(QObject& target)> call) {
    // A dropped call goes with `call`, after the lock: letting go of a call
    // may wake the thread that queued it.
    std::lock_guard lock(mailbox_->mutex);
    if (!mailbox_->receiver)
        return;
    mailbox_->calls.push_back(std::move(call));
    if (mailbox_->runPosted)
        return;
    mailbox_->runPosted = true;
    // Under the lock, so the receiver cannot go meanwhile: its end takes the
    // lock first, and Qt drops calls queued for an object that has gone.
    QMetaObject::invokeMethod(mailbox_->receiver, "RunQueue", Qt::QueuedConnection);
}

}  // namespace korvale

#include "queued_calls.moc"
