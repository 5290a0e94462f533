#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include <QEvent>
#include <QObject>

namespace korvale {

// Calls a handler for chosen events of one object, before the object itself
// sees them. The hook is a child of the object and ends with it. The handler
// returns true to swallow the event.
class EventHook final : public QObject {
    Q_OBJECT

  public:
    using Handler = std::function<bool(QEvent*)>;

    static EventHook* Install(QObject* target, std::initializer_list<QEvent::Type> types,
                              Handler handler);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    EventHook(QObject* target, std::vector<QEvent::Type> types, Handler handler);

    std::vector<QEvent::Type> types_;
    Handler handler_;
};

}  // namespace korvale
