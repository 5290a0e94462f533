#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "file_download.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvale {

class Session;

// What the update prompt needs from outside; the program entry fills it.
struct UpdatePromptParts {
    Session* session = nullptr;
    // Downloads `url` to `target` with the download dialog, checking the file
    // before it takes its place, and tells how that ended.
    std::function<DownloadOutcome(const std::string& url, const std::string& target)>
        showDownloadDialog;
    std::function<void(const QString& text)> showMessage;
};

// The update prompt `TForm2`: "程序已有新的版本，是否升级？" with "不再提醒",
// "立即升级" and "以后再说". Created anew each time an offered update is put to
// the listener, and shown modally.
class TForm2 final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kClientWidth = 213;
    static constexpr int kClientHeight = 103;

    TForm2(UpdatePromptParts parts, QWidget* owner);

    // Drops the pending update signal, cuts the corners and ticks "不再提醒"
    // when reminders are off.
    void FormCreate();
    // "立即升级": download, keep the favourites for after the update, and let
    // the main window close for the installation.
    void Button1Click();
    // "以后再说": keeps the reminder as "不再提醒" says and closes the prompt.
    void Button2Click();

    QLabel* Label1 = nullptr;        // the question "程序已有新的版本，是否升级？"
    QCheckBox* CheckBox1 = nullptr;  // "不再提醒": no more prompts at start while ticked
    QPushButton* Button1 = nullptr;  // "立即升级": download and install now
    QPushButton* Button2 = nullptr;  // "以后再说": not now

  private:
    // Creates or deletes the reminder marker as "不再提醒" says; false when the
    // marker could not be changed (the message has been shown).
    [[nodiscard]] bool UpdateReminderMarker();

    UpdatePromptParts parts_;
};

}  // namespace korvale
