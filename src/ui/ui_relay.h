#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <QPointer>
#include <QWidget>

namespace korvale {

// Hands work from worker threads to the user-interface thread. Workers keep a
// shared reference; the window detaches itself when it goes, after which
// posts are dropped, so a worker still running at exit never touches a
// destroyed widget.
class UiRelay final {
  public:
    UiRelay() = default;
    UiRelay(const UiRelay&) = delete;
    UiRelay& operator=(const UiRelay&) = delete;

    void Attach(QWidget* target);

    // Runs `work` later on the user-interface thread, if the window still exists.
    void Post(std::function<void(QWidget& target)> work);
    void Detach();

  private:
    std::mutex mutex_;
    QWidget* target_ = nullptr;
};

}  // namespace korvale
