#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>

#include "file_download.h"
#include "worker.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace korvale {

template <class Target>
class QueuedCalls;

// The download dialog `tform6` ("升级程序下载"): the file's name, the amounts
// received, a progress bar and "取消升级", while `TFileDownLoadThread` fetches
// the file. Made once and shown again for every download.
class tform6 final : public QDialog {
    Q_OBJECT

  public:
    // Modal results.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kAbort = 3;
    static constexpr int kRejected = 4;
    static constexpr int kTooLarge = 5;

    explicit tform6(QWidget* owner = nullptr);
    ~tform6() override;

    // Downloads `url` to `target` while the dialog is shown modally; `check`,
    // when given, must accept the file before it takes its place. Returns how
    // the download ended once the dialog has closed.
    [[nodiscard]] DownloadOutcome ShowDownloadDialog(const std::string& url,
                                                     const std::string& target,
                                                     DownloadCheck check = {});

    // The worker a piece of news comes from.
    using Sender = std::weak_ptr<Worker>;

    // Handlers. The three download ones run on the user-interface thread;
    // news from an earlier, cancelled worker is ignored.
    // Names the file, resets the amounts and starts the download worker.
    void FormShow();
    // "取消升级" stops the download and closes the dialog.
    void btnCancelClick();
    // Shows the amounts received and moves the bar.
    void DownloadProgress(const Sender& sender, std::uint64_t progress, std::uint64_t total);
    // Closes the dialog with the download completed.
    void DownloadComplete(const Sender& sender);
    // Closes the dialog with the download failed or the file refused.
    void DownloadError(const Sender& sender, korvale::DownloadError error);

    QLabel* lblDesc = nullptr;             // "正在下载：" and the file's name
    QLabel* lblProgress = nullptr;         // the amounts received of the whole
    QProgressBar* ProgressBar1 = nullptr;  // the part received
    QPushButton* btnCancel = nullptr;      // "取消升级"

    std::string DownloadUrl;                              // the installer's address
    std::string TargetFile;                               // where the installer is written
    std::shared_ptr<TFileDownLoadThread> DownloadThread;  // the running download

  protected:
    void showEvent(QShowEvent* event) override;
    // Escape cancels like the button.
    void reject() override;

  private:
    [[nodiscard]] bool IsCurrent(const Sender& sender) const;

    // Carries the download worker's news to the dialog.
    std::shared_ptr<QueuedCalls<tform6>> news_;
    DownloadCheck check_;
    bool notStarted_ = false;
    // Owns the download threads, a cancelled one until it has ended too.
    WorkerHandle downloads_;
};

}  // namespace korvale
