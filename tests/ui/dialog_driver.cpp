/*
 * Watches for modal dialogs and hands each new one to a type-matched action. A 10 ms timer runs
 * Poll, which prunes the dialogs that closed and records the newly visible top-level dialogs. Each
 * one is handled from a queued call, so an action that opens another modal dialog does not block
 * the next poll.
 */
#include "dialog_driver.h"

#include <algorithm>

#include <QApplication>

namespace korvale::test {

DialogDriver::DialogDriver() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
}

void DialogDriver::Poll() {
    // Drops entries that were deleted or hidden, so a dialog reopened later counts as new.
    std::erase_if(open_, [](const QPointer<QDialog>& d) { return !d || !d->isVisible(); });
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        if (std::find(open_.begin(), open_.end(), dialog) != open_.end())
            continue;
        open_.emplace_back(dialog);
        ++seen_;
        // The dialog may be destroyed before the queued call runs, so it is held by QPointer and
        // checked there.
        QPointer<QDialog> guard(dialog);
        QMetaObject::invokeMethod(
            this,
            [this, guard] {
                if (!guard)
                    return;
                // The first handler whose type matches acts, and later handlers are not tried.
                for (const auto& handler : handlers_) {
                    if (handler(*guard))
                        return;
                }
                // No handler matched, so the dialog is counted and rejected to end its modal loop.
                ++unexpected_;
                guard->reject();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace korvale::test
