#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
};

// Error codes of OnDownloadError; 0 is success and never reported.
enum class DownloadError {
    Failed = 1,   // the transfer failed (no connection, HTTP error, broken off)
    Aborted = 2,  // asked to terminate
    WriteFailed = 3,
    Rejected = 4,  // the check refused the file
};

// Runs on the downloading thread: the bytes received so far and the total,
// 0 while the server has not told it.
using DownloadProgressFn =
    std::function<void(TFileDownLoadThread& sender, std::uint64_t progress, std::uint64_t total)>;
using DownloadCompleteFn = std::function<void(TFileDownLoadThread& sender)>;
using DownloadErrorFn = std::function<void(TFileDownLoadThread& sender, DownloadError error)>;
// Checks a downloaded file before it takes its place; runs on the downloading
// thread and may fetch more (it gives up when `cancelled` turns true).
using DownloadCheck = std::function<bool(const std::string& url, const std::string& file,
                                         const std::function<bool()>& cancelled)>;

// The download worker: fetches `Url` over HTTP into `FileName`, reporting
// progress as it goes. The bytes go to a temporary file beside the target;
// only a complete transfer that passes the optional check replaces the
// target, so a cancelled, failed or refused download never leaves a partial
// or unchecked file under the target's name.
//
// Exactly one of OnDownloadComplete and OnDownloadError is called, last, on
// the worker's thread.
class TFileDownLoadThread final : public Worker {
  public:
    TFileDownLoadThread(std::string url, std::string fileName, DownloadProgressFn onProgress,
                        DownloadCompleteFn onComplete, DownloadErrorFn onError);

    // Optional; set before Start().
    void SetCheck(DownloadCheck check) { check_ = std::move(check); }

    // Asks the transfer to stop; it does within a second at most, also while
    // the server is silent. The program's end (CurlGlobal::AbortTransfers)
    // stops it the same way.
    void Terminate() { terminated_.store(true); }
    [[nodiscard]] bool Terminated() const;

    const std::string Url;
    const std::string FileName;

  protected:
    void Execute() override;

  private:
    // Called by the transfer with its counts; false asks it to abort.
    bool ReportProgress(std::uint64_t progress, std::uint64_t total);
    friend struct DownloadTransfer;

    DownloadProgressFn onProgress_;
    DownloadCompleteFn onComplete_;
    DownloadErrorFn onError_;
    DownloadCheck check_;
    std::atomic<bool> terminated_{false};
    // Last values reported, so that an unchanged count is not reported again.
    std::uint64_t lastProgress_ = 0;
    std::uint64_t lastTotal_ = 0;
    bool reported_ = false;
};

// A small file fetched whole into memory (a signature, say), by the same
// transfer rules; nothing when it fails, is larger than `maxBytes` or is
// cancelled.
[[nodiscard]] std::optional<std::string> FetchSmallFile(const std::string& url,
                                                        std::size_t maxBytes,
                                                        const std::function<bool()>& cancelled);

}  // namespace korvale
