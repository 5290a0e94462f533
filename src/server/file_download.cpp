/*
 * Downloads a URL over HTTP or HTTPS with libcurl, either into a file or into memory. For a file,
 * Execute runs the optional preparation check and creates a temporary file beside the target. It
 * then runs Transfer, whose DownloadTransfer callbacks stream bytes to the descriptor while
 * enforcing the size limit, the disk reserve and cancellation. After that it syncs, runs the
 * optional verification and renames the temporary file over the target, and every path ends in
 * Finish, which reports the outcome once. FetchSmallFile applies NewTransfer's rules too, but
 * collects the body in a MemorySink string bounded by maxBytes.
 */
#include "file_download.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include "curl_global.h"
#include "curl_handles.h"
#include "file_descriptor.h"
#include "log.h"

namespace korvale {
namespace {

// Redirects followed before libcurl gives up with an error, which Transfer then reports as Failed,
// or as Aborted when terminated.
constexpr long kMaxRedirects = 5;
// How often, in bytes written, the room on the disk is looked at again.
constexpr std::uint64_t kRoomCheckBytes = 1u << 20;

// A plain GET of http or https (following redirects), failing on an HTTP
// error status, bounded by `limits` in time and speed.
CurlEasy NewTransfer(const std::string& url, const DownloadLimits& limits) {
    // A null handle from NewCurlEasy is passed straight back; callers treat any null handle as a
    // setup failure.
    CurlEasy easy = NewCurlEasy("http,https");
    if (!easy)
        return easy;
    // The NOPROGRESS option set to 0 below is what makes libcurl call the progress callbacks that
    // carry cancellation.
    CURL* h = easy.get();
    bool ok = true;
    // Folds every setopt result into ok, so one failing option voids the whole handle below.
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects));
    set(curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L));
    set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(limits.connectTimeout.count())));
    set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadline.count())));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowestBytesPerSecond));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(limits.lowSpeedTime.count())));
    set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
    // A handle missing any option is released rather than used with partial limits.
    if (!ok)
        easy.reset();
    return easy;
}

// Builds messages such as "cannot write <path>: <strerror text>" from an errno value, which
// callers pass before any other call can change errno.
std::string FileError(const char* what, const std::string& file, int error) {
    return std::string(what) + " " + file + ": " + std::strerror(error);
}

// Removes the temporary file however the download ends, unless it took its place.
class TemporaryFile final {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    // An empty path marks a file that was kept; removal errors go to an ignored error_code so the
    // destructor never throws while unwinding.
    ~TemporaryFile() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    // Copying is deleted so that exactly one owner removes the file.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }
    // Called only after the rename, when path_ names what is now the target, so the destructor
    // must leave it alone.
    void Keep() { path_.clear(); }

  private:
    std::string path_;
};

}  // namespace

// What the callbacks of one file transfer reach.
struct DownloadTransfer {
    // Why Write refused bytes; Transfer reads it after curl_easy_perform, because libcurl reports
    // such a refusal only as a generic write error.
    enum class Stop { None, TooLarge, NoRoom, WriteFailed };

    // Receives the progress reports and answers whether the transfer goes on.
    TFileDownLoadThread* thread = nullptr;
    int fd = -1;
    // Largest body in bytes: the stated size, or else the limits' maxBytes.
    std::uint64_t limit = 0;
    const DownloadLimits* limits = nullptr;
    // Directory of the temporary file, whose free space RoomFor asks the probe about.
    std::filesystem::path folder;
    std::uint64_t written = 0;
    // Value of written at the last disk probe, so probes happen about once per kRoomCheckBytes.
    std::uint64_t roomCheckedAt = 0;
    Stop stop = Stop::None;
    // errno of the failed write, kept for the message Transfer builds.
    int writeError = 0;
    bool failedInProgress = false;  // the progress report threw

    // Whether `more` bytes still leave the reserve free.
    bool RoomFor(std::uint64_t more) const {
        const auto room = limits->room ? limits->room(folder) : std::nullopt;
        // No probe, or a probe that cannot tell, lets the write go on; otherwise room must cover
        // reserve plus the new bytes, e.g. a 16 MiB reserve and a 64 KiB chunk need at least 16
        // MiB + 64 KiB free.
        return !room || *room >= limits->reserveBytes + more;
    }

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<DownloadTransfer*>(user);
        const std::size_t bytes = size * count;
        // Written as limit minus written, clamped at zero, so no sum can overflow: with a limit of
        // 1000, 900 written and a 200-byte chunk, 200 > 100 stops the transfer.
        if (bytes > t.limit - std::min(t.limit, t.written)) {
            t.stop = Stop::TooLarge;
            return 0;  // ends the transfer with a write error
        }
        // Probes on the first chunk and whenever a chunk takes the count at least 1 MiB past the
        // last probe: after a probe at 0, with 900 KiB written and a 200 KiB chunk, 1100 KiB >=
        // 1024 KiB asks the disk again.
        if (t.written + bytes - t.roomCheckedAt >= kRoomCheckBytes || t.written == 0) {
            t.roomCheckedAt = t.written;
            if (!t.RoomFor(bytes)) {
                t.stop = Stop::NoRoom;
                return 0;
            }
        }
        std::size_t done = 0;
        // write may take fewer bytes than given, so this loops until the whole chunk is on disk; a
        // short count returned to libcurl would itself abort the transfer.
        while (done < bytes) {
            const ssize_t n = ::write(t.fd, data + done, bytes - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte write is treated as a full disk; ENOSPC and EDQUOT become NoRoom, which
            // Transfer reports as TooLarge, and any other errno becomes WriteFailed.
            if (n <= 0) {
                t.writeError = n < 0 ? errno : ENOSPC;
                t.stop = t.writeError == ENOSPC || t.writeError == EDQUOT ? Stop::NoRoom
                                                                          : Stop::WriteFailed;
                return 0;
            }
            done += static_cast<std::size_t>(n);
        }
        t.written += bytes;
        return bytes;
    }

    static int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto& t = *static_cast<DownloadTransfer*>(user);
        // libcurl may pass negative counts; they are clamped to 0, which ReportProgress passes on
        // as an unknown total.
        const auto progress = static_cast<std::uint64_t>(now < 0 ? 0 : now);
        const auto all = static_cast<std::uint64_t>(total < 0 ? 0 : total);
        // No exception may cross libcurl's C frames.
        try {
            // A false answer, after Terminate or the process-wide abort, returns 1, which makes
            // libcurl end the transfer with an aborted-by-callback error.
            return t.thread->ReportProgress(progress, all) ? 0 : 1;
        } catch (const std::exception& error) {
            LogError(std::string("Download progress failed: ") + error.what());
        } catch (...) {
            LogError("Download progress failed");
        }
        // Marks the abort as a failure, so Transfer reports Failed rather than Aborted even when
        // termination was also asked.
        t.failedInProgress = true;
        return 1;
    }
};

TFileDownLoadThread::TFileDownLoadThread(std::string url, std::string fileName,
                                         DownloadProgressFn onProgress,
                                         DownloadCompleteFn onComplete, DownloadErrorFn onError)
    : Url(std::move(url)),
      FileName(std::move(fileName)),
      onProgress_(std::move(onProgress)),
      onComplete_(std::move(onComplete)),
      onError_(std::move(onError)) {}

// Also true after the process-wide abort, so that stops this download at its next progress report
// just as Terminate does.
bool TFileDownLoadThread::Terminated() const {
    return terminated_.load() || CurlTransfersAborted();
}

// Called by the progress callback many times and once more at the end of Transfer; its answer is
// the continue flag libcurl sees.
bool TFileDownLoadThread::ReportProgress(std::uint64_t progress, std::uint64_t total) {
    // The transfer asks many times a second; only news is passed on.
    if (!reported_ || progress != lastProgress_ || total != lastTotal_) {
        reported_ = true;
        lastProgress_ = progress;
        lastTotal_ = total;
        if (onProgress_)
            onProgress_(*this, progress, total);
    }
    return !Terminated();
}

// The first call wins and any later call is dropped, so the listener hears a single outcome.
void TFileDownLoadThread::Finish(std::optional<DownloadError> error, const std::string& why) {
    if (finished_)
        return;
    finished_ = true;
    if (!error) {
        LogInfo("Downloaded " + Url);
        if (onComplete_)
            onComplete_(*this);
        return;
    }
    // A cancellation is logged as information, not as an error, and its reason is not logged.
    if (*error == DownloadError::Aborted)
        LogInfo("Download of " + Url + " cancelled");
    else
        LogError("Download of " + Url + " failed: " + why);
    if (onError_)
        onError_(*this, *error);
}

// Anything that went wrong outside the transfer is reported as Failed, unless Finish already ran.
void TFileDownLoadThread::ExecuteFailed(const std::string& what) {
    Finish(DownloadError::Failed, what);
}

// The checks after curl_easy_perform go in a fixed order: size, then disk, then write errors, and
// only then libcurl's result, because a refused Write shows up in result as a bare write error.
std::optional<DownloadError> TFileDownLoadThread::Transfer(int fd, const std::string& temporary,
                                                           std::uint64_t limit, std::string& why) {
    CurlEasy easy = NewTransfer(Url, limits_);
    DownloadTransfer transfer;
    transfer.thread = this;
    transfer.fd = fd;
    transfer.limit = limit;
    transfer.limits = &limits_;
    // Room is probed in the directory that will hold the file.
    transfer.folder = std::filesystem::path(temporary).parent_path();
    // Any failed option here is a setup failure; the callbacks get the address of the local
    // transfer, which lives until this call returns and so outlasts curl_easy_perform.
    if (!easy ||
        curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit)) !=
            CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &DownloadTransfer::Write) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &DownloadTransfer::Progress) !=
            CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &transfer) != CURLE_OK) {
        why = "the transfer could not be set up";
        return DownloadError::Failed;
    }
    const CURLcode result = curl_easy_perform(easy.get());
    // Both libcurl's own size check and Write's limit test end up here.
    if (result == CURLE_FILESIZE_EXCEEDED || transfer.stop == DownloadTransfer::Stop::TooLarge) {
        why = "larger than its limit of " + std::to_string(limit) + " bytes";
        return DownloadError::TooLarge;
    }
    // A full disk is reported with the TooLarge code, as the error enum documents, but with its
    // own reason.
    if (transfer.stop == DownloadTransfer::Stop::NoRoom) {
        why = "the disk lacks room in " + transfer.folder.string();
        return DownloadError::TooLarge;
    }
    if (transfer.stop == DownloadTransfer::Stop::WriteFailed) {
        why = FileError("cannot write", temporary, transfer.writeError);
        return DownloadError::WriteFailed;
    }
    if (result != CURLE_OK) {
        long httpCode = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &httpCode);
        why = curl_easy_strerror(result);
        if (httpCode != 0)
            why += " (HTTP " + std::to_string(httpCode) + ")";
        // An abort from Terminate or the process-wide abort becomes Aborted; a throwing progress
        // report, or any other error, stays Failed.
        return Terminated() && !transfer.failedInProgress ? DownloadError::Aborted
                                                          : DownloadError::Failed;
    }
    // The last counts, in case the transfer ended between two reports.
    curl_off_t length = -1;
    // libcurl gives -1 when the server stated no length, which becomes a total of 0.
    curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    ReportProgress(transfer.written, length > 0 ? static_cast<std::uint64_t>(length) : 0);
    return std::nullopt;
}

// Each return goes through Finish, and TemporaryFile removes the temporary file on every return
// before the rename, so the target is only replaced by a complete, checked file.
void TFileDownLoadThread::Execute() {
    CurlTransferMark mark;
    LogInfo("Downloading " + Url + " to " + FileName);
    const auto cancelled = [this] { return Terminated(); };

    // Before any byte: the check may refuse at once, and may state the size.
    std::optional<std::uint64_t> stated;
    // The preparation may block and fetch; a refusal while terminated counts as a cancellation,
    // otherwise as a rejection.
    if (check_.prepare) {
        const DownloadPlan plan = check_.prepare(Url, cancelled);
        if (!plan.go) {
            return Finish(Terminated() ? DownloadError::Aborted : DownloadError::Rejected,
                          "its check refused it before the transfer");
        }
        stated = plan.statedSize;
    }
    // A stated size becomes the exact byte limit: a stated 4096 lets 4096 bytes through and stops
    // at the 4097th. Without one, the limits' maxBytes applies.
    const std::uint64_t limit = stated.value_or(limits_.maxBytes);

    // The temporary file lies beside the target, so that the rename is atomic.
    std::string pattern = FileName + ".XXXXXX";
    // mkostemp rewrites the six X characters in place, so it needs a writable, NUL-terminated
    // buffer; name then holds the real path while pattern keeps the template for messages.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // O_CLOEXEC keeps the descriptor out of programs started by other threads.
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return Finish(DownloadError::WriteFailed, FileError("cannot create", pattern, errno));
    TemporaryFile temporary(name.data());
    const auto folder = std::filesystem::path(temporary.Path()).parent_path();
    // Only a stated size can be checked ahead: with a 16 MiB reserve, a stated 100 MiB and 110 MiB
    // free, 110 < 116 fails at once.
    if (stated && limits_.room) {
        // A stated size the disk cannot hold fails before the transfer.
        const auto room = limits_.room(folder);
        if (room && *room < limits_.reserveBytes + limit) {
            return Finish(DownloadError::TooLarge, "the disk lacks room for " +
                                                       std::to_string(limit) + " bytes in " +
                                                       folder.string());
        }
    }

    std::string why;
    if (const auto failed = Transfer(fd.Get(), temporary.Path(), limit, why))
        return Finish(*failed, why);

    // fsync makes the bytes durable before the rename; Release hands the descriptor to close so
    // that a close error is seen here.
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0)
        return Finish(DownloadError::WriteFailed,
                      FileError("cannot flush", temporary.Path(), errno));
    // A termination that arrives after the last byte still wins over completion.
    if (Terminated())
        return Finish(DownloadError::Aborted, {});
    if (check_.verify && !check_.verify(Url, temporary.Path(), cancelled)) {
        // An older file of that name was not checked either.
        std::error_code ignored;
        // Removal errors are ignored; the temporary file goes when temporary is destroyed.
        std::filesystem::remove(FileName, ignored);
        return Finish(Terminated() ? DownloadError::Aborted : DownloadError::Rejected,
                      "the file did not pass its check and was removed");
    }
    std::error_code error;
    // The two paths share a directory, so the rename replaces any existing target in one step:
    // readers see either the old file or the new one.
    std::filesystem::rename(temporary.Path(), FileName, error);
    if (error)
        return Finish(DownloadError::WriteFailed,
                      "cannot replace " + FileName + ": " + error.message());
    // The temporary path is now the target, so it must not be removed.
    temporary.Keep();
    Finish(std::nullopt, {});
}

namespace {

// Collects a whole body in memory for FetchSmallFile.
struct MemorySink {
    std::string bytes;
    std::size_t maxBytes = 0;
    // Points at the caller's function, which outlives the transfer; an empty function counts as
    // never cancelled.
    const std::function<bool()>* cancelled = nullptr;

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
        auto& sink = *static_cast<MemorySink*>(user);
        const std::size_t bytes = size * count;
        // The same underflow-safe limit test as DownloadTransfer::Write; returning 0 makes libcurl
        // end with a write error, which FetchSmallFile turns into nothing.
        if (bytes > sink.maxBytes - std::min(sink.maxBytes, sink.bytes.size()))
            return 0;
        sink.bytes.append(data, bytes);  // within maxBytes, reserved up front
        return bytes;
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        const auto& sink = *static_cast<MemorySink*>(user);
        try {
            const bool cancelled = *sink.cancelled && (*sink.cancelled)();
            // Returning 1 aborts the transfer, on the caller's cancellation or the process-wide
            // abort.
            return cancelled || CurlTransfersAborted() ? 1 : 0;
        } catch (...) {
            return 1;  // nothing may cross libcurl's C frames
        }
    }
};

}  // namespace

// Every failure (setup, transfer, an HTTP error status under NewTransfer's settings, size or
// cancellation) yields nothing, so the caller cannot tell them apart.
std::optional<std::string> FetchSmallFile(const std::string& url, std::size_t maxBytes,
                                          const std::function<bool()>& cancelled,
                                          const DownloadLimits& limits) {
    CurlTransferMark mark;
    CurlEasy easy = NewTransfer(url, limits);
    MemorySink sink;
    sink.maxBytes = maxBytes;
    sink.bytes.reserve(maxBytes);
    sink.cancelled = &cancelled;
    if (!easy ||
        curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(maxBytes)) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &MemorySink::Write) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &MemorySink::Progress) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &sink) != CURLE_OK) {
        return std::nullopt;
    }
    if (curl_easy_perform(easy.get()) != CURLE_OK)
        return std::nullopt;
    return std::move(sink.bytes);
}

}  // namespace korvale
