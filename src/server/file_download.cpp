#include "file_download.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

constexpr long kConnectTimeoutMs = 30000;
// A transfer that stays below one byte per second for this long has stalled.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 5;

// A plain GET of http or https (following redirects), failing on an HTTP
// error status.
CurlEasy NewTransfer(const std::string& url) {
    CurlEasy easy = NewCurlEasy("http,https");
    if (!easy)
        return easy;
    CURL* h = easy.get();
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects));
    set(curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L));
    set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds));
    set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
    if (!ok)
        easy.reset();
    return easy;
}

}  // namespace

// What the callbacks of one file transfer reach.
struct DownloadTransfer {
    TFileDownLoadThread* thread = nullptr;
    int fd = -1;
    std::uint64_t written = 0;
    bool writeFailed = false;
    int writeError = 0;

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<DownloadTransfer*>(user);
        const std::size_t bytes = size * count;
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::write(t.fd, data + done, bytes - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                t.writeFailed = true;
                t.writeError = n < 0 ? errno : ENOSPC;
                return 0;  // ends the transfer with a write error
            }
            done += static_cast<std::size_t>(n);
        }
        t.written += bytes;
        return bytes;
    }

    static int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto& t = *static_cast<DownloadTransfer*>(user);
        const auto progress = static_cast<std::uint64_t>(now < 0 ? 0 : now);
        const auto all = static_cast<std::uint64_t>(total < 0 ? 0 : total);
        return t.thread->ReportProgress(progress, all) ? 0 : 1;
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

void TFileDownLoadThread::Execute() {
    CurlTransferMark mark;
    LogInfo("Downloading " + Url + " to " + FileName);
    // `why` says what failed, for the log.
    const auto finish = [this](std::optional<DownloadError> error, const std::string& why = {}) {
        if (!error) {
            LogInfo("Downloaded " + Url);
            if (onComplete_)
                onComplete_(*this);
            return;
        }
        if (*error == DownloadError::Aborted)
            LogInfo("Download of " + Url + " cancelled");
        else
            LogError("Download of " + Url + " failed: " + why);
        if (onError_)
            onError_(*this, *error);
    };
    const auto fileError = [](const char* what, const std::string& file, int error) {
        return std::string(what) + " " + file + ": " + std::strerror(error);
    };

    // The temporary file lies beside the target, so that the rename is atomic.
    std::string temporary = FileName + ".XXXXXX";
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return finish(DownloadError::WriteFailed, fileError("cannot create", temporary, errno));
    temporary.assign(pattern.data());
    const auto discard = [&temporary] {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    };

    CurlEasy easy = NewTransfer(Url);
    DownloadTransfer transfer;
    transfer.thread = this;
    transfer.fd = fd.Get();
    if (!easy ||
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &DownloadTransfer::Write) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &DownloadTransfer::Progress) !=
            CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &transfer) != CURLE_OK) {
        discard();
        return finish(DownloadError::Failed, "the transfer could not be set up");
    }
    const CURLcode result = curl_easy_perform(easy.get());
    if (result != CURLE_OK) {
        discard();
        if (transfer.writeFailed) {
            return finish(DownloadError::WriteFailed,
                          fileError("cannot write", temporary, transfer.writeError));
        }
        long httpCode = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &httpCode);
        std::string why = curl_easy_strerror(result);
        if (httpCode != 0)
            why += " (HTTP " + std::to_string(httpCode) + ")";
        return finish(Terminated() ? DownloadError::Aborted : DownloadError::Failed, why);
    }
    // The last counts, in case the transfer ended between two reports.
    curl_off_t length = -1;
    curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    ReportProgress(transfer.written, length > 0 ? static_cast<std::uint64_t>(length) : 0);
    easy.reset();

    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        const int error = errno;
        discard();
        return finish(DownloadError::WriteFailed, fileError("cannot flush", temporary, error));
    }
    if (Terminated()) {
        discard();
        return finish(DownloadError::Aborted);
    }
    if (check_ && !check_(Url, temporary, [this] { return Terminated(); })) {
        discard();
        // An older file of that name was not checked either.
        std::error_code ignored;
        std::filesystem::remove(FileName, ignored);
        return finish(Terminated() ? DownloadError::Aborted : DownloadError::Rejected,
                      "the file did not pass its check and was removed");
    }
    std::error_code error;
    std::filesystem::rename(temporary, FileName, error);
    if (error) {
        discard();
        return finish(DownloadError::WriteFailed,
                      "cannot replace " + FileName + ": " + error.message());
    }
    finish(std::nullopt);
}

namespace {

struct MemorySink {
    std::string bytes;
    std::size_t maxBytes = 0;
    const std::function<bool()>* cancelled = nullptr;

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
        auto& sink = *static_cast<MemorySink*>(user);
        const std::size_t bytes = size * count;
        if (bytes > sink.maxBytes - std::min(sink.maxBytes, sink.bytes.size()))
            return 0;
        sink.bytes.append(data, bytes);
        return bytes;
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        const auto& sink = *static_cast<MemorySink*>(user);
        return *sink.cancelled && (*sink.cancelled)() ? 1 : 0;
    }
};

}  // namespace

std::optional<std::string> FetchSmallFile(const std::string& url, std::size_t maxBytes,
                                          const std::function<bool()>& cancelled) {
    CurlTransferMark mark;
    CurlEasy easy = NewTransfer(url);
    MemorySink sink;
    sink.maxBytes = maxBytes;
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
