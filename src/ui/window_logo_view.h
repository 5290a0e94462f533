#pragma once

#include <memory>
#include <string>

#include "logo_thread.h"

namespace korvale {

class UiRelay;

// The logo worker's view of the window: pictures are decoded on the worker's
// thread and only handed over, ready, to the user-interface thread.
class WindowLogoView final : public LogoView {
  public:
    WindowLogoView(std::shared_ptr<UiRelay> relay, std::string appDir);

    bool ShowLogoFile(const std::string& path) override;
    bool ShowDefaultLogo() override;
    void ShowStationName(const std::string& name) override;
    void ShowStatus(const std::string& text) override;

  private:
    std::shared_ptr<UiRelay> relay_;
    std::string appDir_;
};

}  // namespace korvale
