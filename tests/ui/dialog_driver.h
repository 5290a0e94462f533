#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace korvale::test {

// Acts on modal dialogs as they appear, the way a listener would: every few
// milliseconds it looks for visible dialogs it has not seen yet and runs the
// action given for their type. Actions run from the event loop, outside the
// driver's own timer, so an action may open the next modal dialog and the
// driver still sees that one. A dialog of a type without an action is
// rejected and counted as unexpected.
class DialogDriver final : public QObject {
  public:
    DialogDriver();

    template <class D>
    void On(std::function<void(D&)> act) {
        handlers_.push_back([act](QDialog& dialog) {
            auto* d = qobject_cast<D*>(&dialog);
            if (d)
                act(*d);
            return d != nullptr;
        });
    }

    [[nodiscard]] int Unexpected() const { return unexpected_; }
    [[nodiscard]] int Seen() const { return seen_; }

  private:
    void Poll();

    QTimer timer_;
    std::vector<std::function<bool(QDialog&)>> handlers_;
    std::vector<QPointer<QDialog>> open_;
    int unexpected_ = 0;
    int seen_ = 0;
};

}  // namespace korvale::test
