#include "window_logo_view.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "data_files.h"
#include "main_window.h"
#include "ui_relay.h"

namespace korvale {

WindowLogoView::WindowLogoView(std::shared_ptr<UiRelay> relay, std::string appDir)
    : relay_(std::move(relay)), appDir_(std::move(appDir)) {}

bool WindowLogoView::ShowLogoFile(const std::string& path) {
    QImage picture(QString::fromStdString(path));
    if (picture.isNull())
        return false;
    relay_->Post([picture](QWidget& target) {
        auto& form = static_cast<TForm1&>(target);
        form.Image1->setPixmap(QPixmap::fromImage(picture));
        form.Image7->show();
    });
    return true;
}

bool WindowLogoView::ShowDefaultLogo() {
    return ShowLogoFile(FileIn(appDir_, kDefaultLogoFile));
}

void WindowLogoView::ShowStationName(const std::string& name) {
    relay_->Post([text = QString::fromStdString(name)](QWidget& target) {
        static_cast<TForm1&>(target).Label4->setText(text);
    });
}

void WindowLogoView::ShowStatus(const std::string& text) {
    relay_->Post([status = QString::fromStdString(text)](QWidget& target) {
        static_cast<TForm1&>(target).Label2->setText(status);
    });
}

}  // namespace korvale
