#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "download_limits.h"
#include "worker.h"

namespace korvale {

class TFileDownLoadThread;

// How a download ended, as the download dialog reports it to its caller.
enum class DownloadOutcome {
    Completed,  // the file is in place
    Failed,     // unreachable, refused, broken off or not writable
    Cancelled,  // the listener cancelled
    Rejected,   // arrived, but its check failed: the file was removed
    NotShown,   // the download could not be started at all
    TooLarge,   // larger than its limit or than the room on the disk: removed
};

// Error codes of OnDownloadError; 0 is success and never reported.
enum class DownloadError {
    Failed = 1,   // the transfer failed (no connection, HTTP error, broken off)
    Aborted = 2,  // asked to terminate
    WriteFailed = 3,
    Rejected = 4,  // the check refused the file
    TooLarge = 5,  // past the size limit, or the disk lacks room for it
};

// Runs on the downloading thread: the bytes received so far and the total,
// 0 while the server has not told it.
using DownloadProgressFn =
    std::function<void(TFileDownLoadThread& sender, std::uint64_t progress, std::uint64_t total)>;
using DownloadCompleteFn = std::function<void(TFileDownLoadThread& sender)>;
using DownloadErrorFn = std::function<void(TFileDownLoadThread& sender, DownloadError error)>;
// What a check learns before the transfer: whether to go on at all, and the
// file's size when the check's source states it (it becomes the limit).
struct DownloadPlan {
    bool go = true;
    std::optional<std::uint64_t> statedSize;
};
using DownloadPreparation =
    std::function<DownloadPlan(const std::string& url, const std::function<bool()>& cancelled)>;
// Checks a downloaded file before it takes its place.
using DownloadVerification = std::function<bool(const std::string& url, const std::string& file,
                                                const std::function<bool()>& cancelled)>;

// The check of a download, in two optional steps, both run on the downloading
// thread; they may fetch more and give up when `cancelled` turns true.
struct DownloadCheck {
    DownloadCheck() = default;
    // A verification alone.
    template <class Verify>
    requires std::is_invocable_r_v < bool, Verify&, const std::string&, const std::string&,
        const std::function<bool()>
    & > DownloadCheck(Verify verify)  // NOLINT(google-explicit-constructor): a check is a function
        : verify(std::move(verify)) {}
    DownloadCheck(DownloadPreparation prepare, DownloadVerification verify)
        : prepare(std::move(prepare)), verify(std::move(verify)) {}

    DownloadPreparation prepare;
    DownloadVerification verify;
};

// The download worker: fetches `Url` over HTTP into `FileName`, reporting
// progress as it goes. The bytes go to a temporary file beside the target;
// only a complete transfer that passes the optional check replaces the
// target, so a cancelled, failed or refused download never leaves a partial
// or unchecked file under the target's name. The transfer stops at the size
// the check's preparation states (else the limits' largest), when the disk
// would keep less than the limits' reserve free, when it stalls and at the
// deadline.
//
// Exactly one of OnDownloadComplete and OnDownloadError is called, last, on
// the worker's thread.
class TFileDownLoadThread final : public Worker {
  public:
    TFileDownLoadThread(std::string url, std::string fileName, DownloadProgressFn onProgress,
                        DownloadCompleteFn onComplete, DownloadErrorFn onError);

    // Optional; set before Start().
    void SetCheck(DownloadCheck check) { check_ = std::move(check); }
    void SetLimits(DownloadLimits limits) { limits_ = std::move(limits); }

    // Asks the transfer to stop; it does within a second at most, also while
    // the server is silent. The program's end (CurlGlobal::AbortTransfers)
    // stops it the same way.
    void Terminate() { terminated_.store(true); }
    [[nodiscard]] bool Terminated() const;

    const std::string Url;
    const std::string FileName;

  protected:
    void Execute() override;
    // Reported as a failed transfer.
    void ExecuteFailed(const std::string& what) override;

  private:
    // Reports how the download ended, once.
    void Finish(std::optional<DownloadError> error, const std::string& why);
    // The transfer into `fd`; an error and why when it failed.
    std::optional<DownloadError> Transfer(int fd, const std::string& temporary, std::uint64_t limit,
                                          std::string& why);

    // Called by the transfer with its counts; false asks it to abort.
    bool ReportProgress(std::uint64_t progress, std::uint64_t total);
    friend struct DownloadTransfer;

    DownloadProgressFn onProgress_;
    DownloadCompleteFn onComplete_;
    DownloadErrorFn onError_;
    DownloadCheck check_;
    DownloadLimits limits_;
    std::atomic<bool> terminated_{false};
    bool finished_ = false;  // Finish ran
    // Last values reported, so that an unchanged count is not reported again.
    std::uint64_t lastProgress_ = 0;
    std::uint64_t lastTotal_ = 0;
    bool reported_ = false;
};

// A small file fetched whole into memory (a signature, say), by the same
// transfer rules; nothing when it fails, is larger than `maxBytes` or is
// cancelled.
[[nodiscard]] std::optional<std::string> FetchSmallFile(
    const std::string& url, std::size_t maxBytes, const std::function<bool()>& cancelled,
    const DownloadLimits& limits = SmallFileLimits());

}  // namespace korvale
