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

class UiRelay;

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
    void FormShow();
    void btnCancelClick();
    void DownloadProgress(const Sender& sender, std::uint64_t progress, std::uint64_t total);
    void DownloadComplete(const Sender& sender);
    void DownloadError(const Sender& sender, korvale::DownloadError error);

    QLabel* lblDesc = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnCancel = nullptr;

    std::string DownloadUrl;
    std::string TargetFile;
    std::shared_ptr<TFileDownLoadThread> DownloadThread;

  protected:
    void showEvent(QShowEvent* event) override;
    // Escape cancels like the button.
    void reject() override;

  private:
    [[nodiscard]] bool IsCurrent(const Sender& sender) const;

    std::shared_ptr<UiRelay> relay_;
    DownloadCheck check_;
    bool notStarted_ = false;
    // Owns the download threads, a cancelled one until it has ended too.
    WorkerHandle downloads_;
};

}  // namespace korvale
