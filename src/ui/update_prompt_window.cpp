/*
 * Builds and runs the modal update prompt: a fixed-size yellow dialog with a question, a "不再提醒"
 * box and two buttons. Either button first writes the reminder marker to match the box, and stays
 * open if that fails. Button1 then downloads the installer through `parts_.showDownloadDialog`,
 * copies the favourites aside on success, and sets `Session::UpdateSignal` for the main window to
 * act on. Messages go through `parts_.showMessage` and are skipped when it is unset.
 */
#include "update_prompt_window.h"

#include <filesystem>
#include <system_error>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "account_file.h"
#include "atomic_file.h"
#include "data_files.h"
#include "file_messages.h"
#include "installer_script.h"
#include "log.h"
#include "named_widget.h"
#include "rounded_outline.h"
#include "session.h"

namespace korvale {
namespace {

constexpr const char* kReminderNotChanged = "提醒设置保存失败";

// The favourites as they are now, restored by the next start after the update.
void KeepFavourites(const std::string& dataDir) {
    // Copies by reading the whole file into memory and writing it out under the kept name in one
    // atomic write.
    std::string bytes;
    if (!ReadWholeFile(FileIn(dataDir, kFavouritesFile), bytes))
        return;  // no favourites file: nothing to keep
    // A failed copy is not reported to the listener: the update goes on, and
    // the installer leaves the data folder alone.
    if (const Status kept = WriteFileAtomically(FileIn(dataDir, kFavouritesKeptFile), bytes); !kept)
        LogWarning("Favourites not kept for after the update: " + kept.message());
}

}  // namespace

// The window flags give a title bar without a close button, so the listener normally leaves
// through the two buttons.
TForm2::TForm2(UpdatePromptParts parts, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      parts_(std::move(parts)) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QString::fromUtf8("升级提示"));
    // The geometry below is laid out for this client size: Button2 ends at x 111+84=195 and y
    // 66+26=92, inside 213 x 103.
    setFixedSize(kClientWidth, kClientHeight);
    setModal(true);
    // Yellow, whatever the program's style sheet gives other dialogs.
    setStyleSheet(
        QStringLiteral("QDialog#TForm2 { background: rgb(255, 255, 0); }"
                       "QDialog#TForm2 QLabel, QDialog#TForm2 QCheckBox"
                       " { color: rgb(0, 0, 0); }"));

    Label1 = MakeNamed<QLabel>(this, "Label1", {0, 14, kClientWidth, 18});
    Label1->setText(QString::fromUtf8("程序已有新的版本，是否升级？"));
    Label1->setAlignment(Qt::AlignCenter);

    CheckBox1 = MakeNamed<QCheckBox>(this, "CheckBox1", {20, 40, 120, 18});
    CheckBox1->setText(QString::fromUtf8("不再提醒"));

    Button1 = MakeNamed<QPushButton>(this, "Button1", {18, 66, 84, 26});
    Button1->setText(QString::fromUtf8("立即升级"));
    // As the dialog's default button it is pressed by Enter.
    Button1->setDefault(true);
    Button2 = MakeNamed<QPushButton>(this, "Button2", {111, 66, 84, 26});
    Button2->setText(QString::fromUtf8("以后再说"));

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // FormCreate runs last because it reads and sets CheckBox1, which must exist by then.
    FormCreate();
}

void TForm2::FormCreate() {
    Session& s = *parts_.session;
    // Any pending signal is cleared on opening, so only a download completed in this prompt sets
    // InstallerReady.
    s.UpdateSignal = UpdateNotice::Nothing;
    ApplyRoundedOutline(*this);
    // The marker's presence means reminders are on, so the box starts ticked when it is absent.
    CheckBox1->setChecked(!ReminderMarkerExists(s.DataDir));
}

bool TForm2::UpdateReminderMarker() {
    Session& s = *parts_.session;
    const Status changed =
        CheckBox1->isChecked() ? DeleteReminderMarker(s.DataDir) : CreateReminderMarker(s.DataDir);
    if (changed)
        return true;
    LogError("Update reminder not changed: " + changed.message());
    if (parts_.showMessage)
        parts_.showMessage(QString::fromStdString(
            FileFailureText(kReminderNotChanged, FileIn(s.DataDir, kReminderMarkerFile), changed)));
    return false;
}

void TForm2::Button2Click() {
    if (!UpdateReminderMarker())
        return;  // the prompt stays open
    close();
}

void TForm2::Button1Click() {
    if (!UpdateReminderMarker())
        return;
    Session& s = *parts_.session;
    const std::string url = s.UpdateUrl.Get();
    const std::string target = FileIn(s.DataDir, kInstallerFile);
    // Without a download dialog the outcome counts as NotShown and is reported as an update file
    // not found.
    const DownloadOutcome outcome = parts_.showDownloadDialog
                                        ? parts_.showDownloadDialog(url, target)
                                        : DownloadOutcome::NotShown;
    const auto say = [this](const char* text) {
        if (parts_.showMessage)
            parts_.showMessage(QString::fromUtf8(text));
    };
    switch (outcome) {
        case DownloadOutcome::Completed:
            // The favourites are copied only after a completed download, and the signal is set
            // after the copy, so the kept file is written (or its failure logged) before the main
            // window acts.
            KeepFavourites(s.DataDir);
            s.UpdateSignal = UpdateNotice::InstallerReady;
            break;
        case DownloadOutcome::NotShown:
            say("未找到升级文件，请检查网络连接");
            break;
        case DownloadOutcome::Rejected: {
            // Never leave an installer that failed its check where it could run.
            std::error_code ignored;
            std::filesystem::remove(target, ignored);
            say("升级文件校验失败");
            break;
        }
        case DownloadOutcome::Failed:
            say("下载失败");
            break;
        case DownloadOutcome::TooLarge:
            say("升级文件下载失败");
            break;
        case DownloadOutcome::Cancelled:
            say("下载已取消");
            break;
    }
    // Every outcome, success or failure, closes the prompt; the reminder marker was already
    // written above.
    close();
}

}  // namespace korvale
