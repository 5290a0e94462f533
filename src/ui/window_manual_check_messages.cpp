/*
 * Passes the manual check's messages on to the shared UiRelay: a message goes through
 * ShowMessageAndWait, and a trace is tagged with TraceLine::ManualCheck.
 */
#include "window_manual_check_messages.h"

#include "ui_relay.h"

namespace korvale {

WindowManualCheckMessages::WindowManualCheckMessages(std::shared_ptr<UiRelay> relay)
    : relay_(std::move(relay)) {}

void WindowManualCheckMessages::ShowMessage(const std::string& text) {
    relay_->ShowMessageAndWait(text);
}

void WindowManualCheckMessages::ShowTrace(const std::string& text) {
    relay_->ShowTrace(TraceLine::ManualCheck, text);
}

}  // namespace korvale
