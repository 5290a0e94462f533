#include "window_manual_check_messages.h"

#include <condition_variable>
#include <mutex>

#include <QCheckBox>
#include <QLabel>

#include "main_window.h"
#include "session.h"
#include "ui_relay.h"

namespace korvale {
namespace {

// Set once the message box is over, or once the work that would show it has
// been dropped unrun: whoever lets go of the last copy of the work sets it.
class Dismissal final {
  public:
    void Set() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

class SetWhenReleased final {
  public:
    explicit SetWhenReleased(std::shared_ptr<Dismissal> dismissal)
        : dismissal_(std::move(dismissal)) {}
    SetWhenReleased(const SetWhenReleased&) = delete;
    SetWhenReleased& operator=(const SetWhenReleased&) = delete;
    ~SetWhenReleased() { dismissal_->Set(); }

  private:
    std::shared_ptr<Dismissal> dismissal_;
};

}  // namespace

WindowManualCheckMessages::WindowManualCheckMessages(std::shared_ptr<UiRelay> relay,
                                                     Session& session)
    : relay_(std::move(relay)), s_(session) {}

void WindowManualCheckMessages::ShowMessage(const std::string& text) {
    auto dismissal = std::make_shared<Dismissal>();
    {
        auto release = std::make_shared<SetWhenReleased>(dismissal);
        Session* s = &s_;
        relay_->Post([release, text, s](QWidget& target) {
            // A box after the close began would outlive the window.
            if (s->ClosingFlag.load() == 1)
                return;
            if (auto* form = qobject_cast<TForm1*>(&target))
                form->ShowMessageCentred(QString::fromStdString(text));
        });
    }
    dismissal->Wait();
}

void WindowManualCheckMessages::ShowTrace(const std::string& text) {
    relay_->Post([text](QWidget& target) {
        auto* form = qobject_cast<TForm1*>(&target);
        if (form && form->CheckBox1->isChecked())
            form->Label7->setText(QString::fromStdString(text));
    });
}

}  // namespace korvale
