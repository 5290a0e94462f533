#pragma once

#include <memory>
#include <string>

#include "manual_check.h"

namespace korvale {

class UiRelay;

// The manual check's messages as the main window's message boxes. The
// checker's thread waits until the listener has dismissed a box; a box that
// can no longer be shown (the window closing or gone) releases it at once.
class WindowManualCheckMessages final : public ManualCheckMessages {
  public:
    explicit WindowManualCheckMessages(std::shared_ptr<UiRelay> relay);

    void ShowMessage(const std::string& text) override;
    void ShowTrace(const std::string& text) override;

  private:
    std::shared_ptr<UiRelay> relay_;
};

}  // namespace korvale
