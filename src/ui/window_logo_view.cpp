/*
 * Passes the logo worker's output to the UiRelay. Image files are decoded here on the calling
 * thread into a QImage, and only a decoded picture is queued for the window.
 */
#include "window_logo_view.h"

#include <QImage>

#include "data_files.h"
#include "ui_relay.h"

namespace korvale {

WindowLogoView::WindowLogoView(std::shared_ptr<UiRelay> relay, std::string appDir)
    : relay_(std::move(relay)), appDir_(std::move(appDir)) {}

bool WindowLogoView::ShowLogoFile(const std::string& path) {
    QImage picture(QString::fromStdString(path));
    // A missing or undecodable file returns false and queues nothing, leaving the fallback to the
    // caller.
    if (picture.isNull())
        return false;
    relay_->ShowLogo(picture);
    return true;
}

bool WindowLogoView::ShowDefaultLogo() {
    return ShowLogoFile(FileIn(appDir_, kDefaultLogoFile));
}

void WindowLogoView::ShowStationName(const std::string& name) {
    relay_->ShowStationName(name);
}

void WindowLogoView::ShowStatus(const std::string& text) {
    relay_->ShowStatus(text);
}

}  // namespace korvale
