/*
 * Runs one file download behind a modal progress dialog: ShowDownloadDialog stores the address,
 * target and check, then exec shows the dialog, and its show starts a fresh TFileDownLoadThread on
 * downloads_. The worker's progress, completion and error callbacks run on its thread and pass
 * their news to the dialog through news_; progress goes through a shared mailbox that keeps only
 * the newest counts. Each handler first checks that the news comes from the current worker while
 * the dialog is visible, then moves the bar or closes the dialog with a result code that
 * ShowDownloadDialog turns into a DownloadOutcome.
 */
#include "download_dialog.h"

#include <climits>
#include <filesystem>
#include <mutex>

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include "amounts_text.h"
#include "named_widget.h"
#include "queued_calls.h"

namespace korvale {
namespace {

// The latest counts of one worker. The worker never waits for the window:
// it leaves its counts here, and one hand-over at a time carries the newest
// to the user-interface thread.
struct ProgressMailbox {
    std::mutex mutex;
    std::uint64_t progress = 0;
    std::uint64_t total = 0;
    // Set while a hand-over is queued and not yet read, so a fast worker queues at most one at a
    // time.
    bool pending = false;
};

// The bar's range is an int; larger totals are shown in thousandths.
std::pair<int, int> BarSteps(std::uint64_t progress, std::uint64_t total) {
    const std::uint64_t done = std::min(progress, total);
    if (total <= static_cast<std::uint64_t>(INT_MAX))
        return {static_cast<int>(done), static_cast<int>(total)};
    // Example: a total of 5,000,000,000 gives steps of 5,000,000 bytes, so 2,500,000,000 received
    // shows as 500 of 1000.
    return {static_cast<int>(done / (total / 1000)), 1000};
}

}  // namespace

tform6::tform6(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      news_(std::make_shared<QueuedCalls<tform6>>()) {
    setObjectName(QStringLiteral("tform6"));
    setWindowTitle(QString::fromUtf8("升级程序下载"));
    setFixedSize(360, 84);
    setModal(true);
    news_->Attach(this);

    lblDesc = MakeNamed<QLabel>(this, "lblDesc", {12, 12, 190, 18});
    lblProgress = MakeNamed<QLabel>(this, "lblProgress", {204, 12, 144, 18});
    lblProgress->setText(QString::fromLatin1(kAmountsAtStart.data(), kAmountsAtStart.size()));
    lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar1 = MakeNamed<QProgressBar>(this, "ProgressBar1", {12, 44, 236, 22});
    ProgressBar1->setTextVisible(false);
    btnCancel = MakeNamed<QPushButton>(this, "btnCancel", {258, 42, 90, 26});
    btnCancel->setText(QString::fromUtf8("取消升级"));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

tform6::~tform6() {
    // The worker's callbacks hold their own copies of news_, so it can outlive the dialog; it is
    // detached before the worker is stopped and joined.
    news_->Detach();
    if (DownloadThread)
        DownloadThread->Terminate();
    // A terminated transfer ends within a second, even with a silent server.
    downloads_.Join();
}

DownloadOutcome tform6::ShowDownloadDialog(const std::string& url, const std::string& target,
                                           DownloadCheck check) {
    DownloadUrl = url;
    TargetFile = target;
    check_ = std::move(check);
    // The dialog is reused, so the flag from an earlier download that could not start is cleared.
    notStarted_ = false;
    // exec blocks in the modal loop; FormShow starts the download from showEvent during it, and a
    // handler's done ends it.
    const int result = exec();
    if (notStarted_)
        return DownloadOutcome::NotShown;
    // kCancel and any other result count as cancelled.
    switch (result) {
        case kOk:
            return DownloadOutcome::Completed;
        case kAbort:
            return DownloadOutcome::Failed;
        case kRejected:
            return DownloadOutcome::Rejected;
        case kTooLarge:
            return DownloadOutcome::TooLarge;
        default:
            return DownloadOutcome::Cancelled;
    }
}

void tform6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show made by the program starts a download; a show from the window system, such as a
    // restore, does not start a second one.
    if (!event->spontaneous())
        FormShow();
}

void tform6::FormShow() {
    lblProgress->setText(QString::fromLatin1(kAmountsAtStart.data(), kAmountsAtStart.size()));
    lblDesc->clear();
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    lblDesc->setText(QString::fromUtf8("正在下载：") +
                     QString::fromStdString(std::filesystem::path(TargetFile).filename().string()));

    auto news = news_;
    auto mailbox = std::make_shared<ProgressMailbox>();
    auto onProgress = [news, mailbox](TFileDownLoadThread& sender, std::uint64_t progress,
                                      std::uint64_t total) {
        std::lock_guard lock(mailbox->mutex);
        mailbox->progress = progress;
        mailbox->total = total;
        // A hand-over is already on its way and will read these newer counts, so no second one is
        // queued.
        if (mailbox->pending)
            return;
        mailbox->pending = true;
        news->Queue([mailbox, who = sender.weak_from_this()](tform6& dialog) {
            std::uint64_t p = 0;
            std::uint64_t t = 0;
            {
                std::lock_guard lock(mailbox->mutex);
                p = mailbox->progress;
                t = mailbox->total;
                // Cleared under the lock, so progress that arrives after this read queues a new
                // hand-over.
                mailbox->pending = false;
            }
            dialog.DownloadProgress(who, p, t);
        });
    };
    auto onComplete = [news](TFileDownLoadThread& sender) {
        news->Queue(
            [who = sender.weak_from_this()](tform6& dialog) { dialog.DownloadComplete(who); });
    };
    auto onError = [news](TFileDownLoadThread& sender, korvale::DownloadError error) {
        news->Queue([who = sender.weak_from_this(), error](tform6& dialog) {
            dialog.DownloadError(who, error);
        });
    };

    // A new worker for each show; news still arriving from an earlier, cancelled one fails
    // IsCurrent.
    DownloadThread = std::make_shared<TFileDownLoadThread>(DownloadUrl, TargetFile, onProgress,
                                                           onComplete, onError);
    DownloadThread->SetCheck(check_);
    if (!downloads_.Start(DownloadThread)) {
        // No thread for the download: the dialog closes at once, unshown in effect.
        DownloadThread.reset();
        notStarted_ = true;
        // Queued so that done reaches the modal loop exec is about to run, rather than being
        // called during the show.
        QMetaObject::invokeMethod(
            this, [this] { done(kAbort); }, Qt::QueuedConnection);
    }
}

bool tform6::IsCurrent(const Sender& sender) const {
    // Compared by owner, so that a new worker at a freed one's address is not
    // taken for it.
    return isVisible() && DownloadThread && !sender.owner_before(DownloadThread) &&
           !DownloadThread.owner_before(sender);
}

void tform6::DownloadProgress(const Sender& sender, std::uint64_t progress, std::uint64_t total) {
    if (!IsCurrent(sender))
        return;
    // Without a total the bar and the amounts stay as they are.
    const auto text = AmountsText(progress, total);
    if (!text)
        return;
    const auto [value, maximum] = BarSteps(progress, total);
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(value);
    lblProgress->setText(QString::fromStdString(*text));
}

void tform6::DownloadComplete(const Sender& sender) {
    if (IsCurrent(sender))
        done(kOk);
}

void tform6::DownloadError(const Sender& sender, korvale::DownloadError error) {
    if (IsCurrent(sender))
        done(error == korvale::DownloadError::Rejected   ? kRejected
             : error == korvale::DownloadError::TooLarge ? kTooLarge
                                                         : kAbort);
}

void tform6::btnCancelClick() {
    // The worker is only asked to stop here; the destructor's Join waits for it to end.
    if (DownloadThread)
        DownloadThread->Terminate();
    done(kCancel);
}

void tform6::reject() {
    btnCancelClick();
}

}  // namespace korvale
