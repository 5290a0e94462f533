#include "ui_relay.h"

#include <deque>
#include <mutex>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace korvale {

class RelayReceiver;

struct UiRelay::Mailbox {
    std::mutex mutex;
    RelayReceiver* receiver = nullptr;  // a child of the target; null once detached
    std::deque<std::function<void(QWidget&)>> works;
    bool runPosted = false;  // a RunQueue call is on its way
};

// Lives on the user-interface thread as a child of the target, so Qt's event
// queue delivers the call to run the queue there, and so it goes with the
// target. Qt makes and frees the queued call itself: nothing a worker writes
// is read through Qt's queue, where ThreadSanitizer could not see the order.
class RelayReceiver final : public QObject {
    Q_OBJECT

  public:
    RelayReceiver(std::shared_ptr<UiRelay::Mailbox> mailbox, QWidget* target)
        : QObject(target), mailbox_(std::move(mailbox)), target_(target) {}

    ~RelayReceiver() override {
        std::deque<std::function<void(QWidget&)>> dropped;
        std::lock_guard lock(mailbox_->mutex);
        if (mailbox_->receiver != this)
            return;
        mailbox_->receiver = nullptr;
        dropped.swap(mailbox_->works);
    }

    Q_INVOKABLE void RunQueue() {
        {
            std::lock_guard lock(mailbox_->mutex);
            mailbox_->runPosted = false;
        }
        // One work at a time, each taken under the lock and run outside it: a
        // work may show a modal box, during which workers go on posting and
        // the works after it run from that box's event loop, still in order.
        const QPointer<RelayReceiver> alive(this);
        for (;;) {
            std::function<void(QWidget&)> work;
            {
                std::lock_guard lock(mailbox_->mutex);
                if (mailbox_->receiver != this || mailbox_->works.empty())
                    return;
                work = std::move(mailbox_->works.front());
                mailbox_->works.pop_front();
            }
            work(*target_);
            if (!alive)
                return;
        }
    }

  private:
    std::shared_ptr<UiRelay::Mailbox> mailbox_;
    QWidget* target_;
};

UiRelay::UiRelay() : mailbox_(std::make_shared<Mailbox>()) {}

UiRelay::~UiRelay() = default;

void UiRelay::Attach(QWidget* target) {
    auto* receiver = new RelayReceiver(mailbox_, target);  // owned by target
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = receiver;
    mailbox_->runPosted = false;
}

void UiRelay::Post(std::function<void(QWidget& target)> work) {
    // A dropped work goes with `work`, after the lock: letting go of a work
    // may wake the thread that posted it.
    std::lock_guard lock(mailbox_->mutex);
    if (!mailbox_->receiver)
        return;
    mailbox_->works.push_back(std::move(work));
    if (mailbox_->runPosted)
        return;
    mailbox_->runPosted = true;
    // Under the lock, so the receiver cannot go meanwhile: its end takes the
    // lock first, and Qt drops calls queued for an object that has gone.
    QMetaObject::invokeMethod(mailbox_->receiver, "RunQueue", Qt::QueuedConnection);
}

void UiRelay::Detach() {
    std::deque<std::function<void(QWidget&)>> dropped;
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = nullptr;
    dropped.swap(mailbox_->works);
}

}  // namespace korvale

#include "ui_relay.moc"
