/*
 * Filters one object's events through a child hook: Install creates it, parents it to the target
 * and installs it there, so it ends with the target.
 */
#include "event_hook.h"

#include <algorithm>

namespace korvale {

EventHook* EventHook::Install(QObject* target, std::initializer_list<QEvent::Type> types,
                              Handler handler) {
    // Owned by `target` through Qt's parent chain.
    auto* hook = new EventHook(target, std::vector<QEvent::Type>(types), std::move(handler));
    target->installEventFilter(hook);
    return hook;
}

EventHook::EventHook(QObject* target, std::vector<QEvent::Type> types, Handler handler)
    : QObject(target), types_(std::move(types)), handler_(std::move(handler)) {}

bool EventHook::eventFilter(QObject* watched, QEvent* event) {
    // Only the parent's events of the chosen types reach the handler, and its answer decides
    // whether they are swallowed; everything else passes on.
    if (watched == parent() &&
        std::find(types_.begin(), types_.end(), event->type()) != types_.end())
        return handler_(event);
    return QObject::eventFilter(watched, event);
}

}  // namespace korvale
