/*
 * Turns each worker request into a closure queued on `calls_` for the attached window. UTF-8
 * strings become QString on the calling thread, so the closure owns everything it needs.
 * ShowMessageAndWait also blocks the worker. A shared Dismissal is set by the SetWhenReleased
 * destructor, which runs when the last copy of the queued closure is destroyed. That happens
 * whether the closure ran or was discarded unrun.
 */
#include "ui_relay.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QImage>
#include <QString>

#include "main_window.h"
#include "playback_monitor.h"
#include "session.h"

namespace korvale {
namespace {

// Set once the message box is over, or once the call that would show it has
// been dropped unrun: whoever lets go of the last copy of the call sets it.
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
        // The predicate covers spurious wakeups, and also a Set that ran before Wait began.
        cv_.wait(lock, [this] { return done_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

// Ties setting the dismissal to destruction, so any path that discards the call still frees the
// waiting worker. Copying is deleted, so the only copies are shared_ptr copies.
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

void UiRelay::Attach(TForm1& window) {
    calls_.Attach(&window);
}

void UiRelay::Detach() {
    calls_.Detach();
}

void UiRelay::ShowLogo(const QImage& picture) {
    calls_.Queue([picture](TForm1& window) { window.ShowLogo(picture); });
}

void UiRelay::ShowStationName(const std::string& name) {
    calls_.Queue(
        [text = QString::fromStdString(name)](TForm1& window) { window.ShowStationName(text); });
}

void UiRelay::ShowStatus(const std::string& text) {
    calls_.Queue(
        [status = QString::fromStdString(text)](TForm1& window) { window.ShowStatus(status); });
}

void UiRelay::ShowTrace(TraceLine line, const std::string& text) {
    calls_.Queue([line, trace = QString::fromStdString(text)](TForm1& window) {
        window.ShowTrace(line, trace);
    });
}

void UiRelay::ShowPlayReconnecting(const std::string& url, bool reconnecting) {
    calls_.Queue(
        [url, reconnecting](TForm1& window) { window.ShowPlayReconnecting(url, reconnecting); });
}

void UiRelay::ShowPlayAttempt(const AttemptReport& report) {
    calls_.Queue([report](TForm1& window) { window.ShowPlayAttempt(report); });
}

void UiRelay::ShowMessageAndWait(const std::string& text) {
    auto dismissal = std::make_shared<Dismissal>();
    {
        auto release = std::make_shared<SetWhenReleased>(dismissal);
        calls_.Queue([release, message = QString::fromStdString(text)](TForm1& window) {
            // Once closing has begun no box is shown. The closure is then destroyed like any
            // other, which releases the dismissal and frees the worker.
            if (window.session().ClosingFlag.load() == 1)
                return;
            window.ShowMessageCentred(message);
        });
    }
    dismissal->Wait();
}

}  // namespace korvale
