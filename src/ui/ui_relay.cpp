#include "ui_relay.h"

#include <QMetaObject>

namespace korvale {

void UiRelay::Post(std::function<void(QWidget& target)> work) {
    std::lock_guard lock(mutex_);
    if (!target_)
        return;
    QPointer<QWidget> guard(target_);
    QMetaObject::invokeMethod(
        target_,
        [guard, work = std::move(work)] {
            if (guard)
                work(*guard);
        },
        Qt::QueuedConnection);
}

void UiRelay::Attach(QWidget* target) {
    std::lock_guard lock(mutex_);
    target_ = target;
}

void UiRelay::Detach() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

}  // namespace korvale
