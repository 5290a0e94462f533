/*
 * Implements a shared HTTP client on one reused libcurl easy handle driven through a multi handle,
 * so connections persist between requests. Perform holds the client's mutex for a whole request
 * and creates the handles on first use. It then sets the easy handle up for this request and
 * drives it with curl_multi_perform and curl_multi_poll, stopping early on giveUp, the
 * process-wide abort or SpeedWatch's verdict. ReceiveBody and ReceiveHeader fill a per-request
 * Transfer with the body, byte counts and ETag or Last-Modified validators. StatusOf maps
 * libcurl's result and the HTTP code to a FetchStatus, and GetList adds conditional headers and
 * gzip for that one request.
 */
#include "http_client.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "curl_global.h"
#include "curl_handles.h"

namespace korvale {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr long kBufferBytes = 99999;
// Upper bound on each poll, so giveUp and the global abort are looked at at least every 100 ms,
// even on a silent connection.
constexpr milliseconds kGiveUpCheck{100};

// What the callbacks of one transfer fill in; they run on the requesting thread.
struct Transfer {
    std::string body;
    std::size_t maxBytes = 0;
    // Set only by ReceiveBody's limit test, so StatusOf can tell an oversized body from other
    // write errors.
    bool tooLarge = false;
    // Starts at construction, so a server that never answers is timed from the start of the
    // request.
    Clock::time_point lastActivity = Clock::now();
    std::uint64_t received = 0;  // head and body bytes, for the speed test
    ListValidators validators;   // from the last answer's head
};

// Ends a request that is too slow: silent, trickling or past its deadline.
class SpeedWatch {
  public:
    // leastPerWindow_ is the byte count one readTimeout window must bring: with a 30000 ms timeout
    // it is 30 times kLowestBytesPerSecond, and at least 1, so even a tiny timeout demands
    // progress.
    SpeedWatch(milliseconds readTimeout, milliseconds deadline)
        : readTimeout_(readTimeout),
          start_(Clock::now()),
          deadlineAt_(start_ + deadline),
          windowStart_(start_),
          leastPerWindow_(std::max<std::uint64_t>(
              1, HttpClient::kLowestBytesPerSecond *
                     static_cast<std::uint64_t>(readTimeout.count()) / 1000)) {}

    // True when the request must end now; else how long it may wait at most.
    [[nodiscard]] bool TooSlow(const Transfer& transfer, milliseconds& wait) {
        const auto now = Clock::now();
        // The deadline and silence end the request at once; silence means no header or body byte
        // for a whole readTimeout.
        if (now >= deadlineAt_ || now - transfer.lastActivity >= readTimeout_)
            return true;
        // Each full window is judged by the bytes received in it, then a new window starts now; a
        // trickle that keeps lastActivity fresh still fails here.
        if (now - windowStart_ >= readTimeout_) {
            if (transfer.received - windowBytes_ < leastPerWindow_)
                return true;
            windowStart_ = now;
            windowBytes_ = transfer.received;
        }
        const auto until = [now](Clock::time_point at) {
            return std::chrono::duration_cast<milliseconds>(at - now);
        };
        // Sleeps no longer than until the next silence, window or deadline check could fire, and
        // never past kGiveUpCheck.
        wait = std::min({until(transfer.lastActivity + readTimeout_),
                         until(windowStart_ + readTimeout_), until(deadlineAt_), kGiveUpCheck});
        // Clamped to 1 ms because a moment already past gives a zero or negative wait, which would
        // spin the poll loop.
        wait = std::max(wait, milliseconds(1));
        return false;
    }

  private:
    milliseconds readTimeout_;
    Clock::time_point start_;
    Clock::time_point deadlineAt_;
    Clock::time_point windowStart_;
    std::uint64_t windowBytes_ = 0;
    std::uint64_t leastPerWindow_;
};

std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    transfer.received += bytes;
    // The limit test subtracts the current size from maxBytes, clamped at zero, so nothing
    // overflows: with maxBytes 100, 80 held and a 30-byte chunk, 30 > 20 sets tooLarge.
    if (bytes > transfer.maxBytes - std::min(transfer.maxBytes, transfer.body.size())) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    // No exception may cross libcurl's C frames; a failed append ends the
    // transfer like any write error.
    try {
        transfer.body.append(data, bytes);
    } catch (const std::exception&) {
        return 0;
    }
    return bytes;
}

// ASCII comparison for header names; the unsigned char cast keeps tolower defined for bytes above
// 127.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Header lines from libcurl end in CRLF, so the end also loses \r and \n, while the front loses
// only blanks.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Keeps the validators of the answer's head; a value that could not be sent
// back safely is ignored, as if the server had not given it.
void NoteValidator(std::string_view line, ListValidators& validators) {
    // Each status line starts a new head, so validators of an interim or earlier head never carry
    // over into the final answer's.
    if (line.substr(0, 5) == "HTTP/") {
        validators = {};  // a new answer's head begins
        return;
    }
    // Lines without a colon, such as the blank line that ends the head, carry nothing.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const auto name = Trimmed(line.substr(0, colon));
    const auto value = Trimmed(line.substr(colon + 1));
    if (!IsUsableValidator(value))
        return;
    // Header names compare case-insensitively; a repeated header keeps its last value.
    if (EqualsIgnoringCase(name, "ETag"))
        validators.etag = std::string(value);
    else if (EqualsIgnoringCase(name, "Last-Modified"))
        validators.lastModified = std::string(value);
}

// Returning anything but the full count makes libcurl abort the transfer, which is how an
// allocation failure in NoteValidator ends the request.
std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.lastActivity = Clock::now();
    transfer.received += size * count;
    try {
        NoteValidator(std::string_view(data, size * count), transfer.validators);
    } catch (const std::exception&) {
        return 0;
    }
    return size * count;
}

FetchStatus StatusOf(CURLcode result, long httpCode, bool conditional, const Transfer& transfer) {
    // Checked before the result, because a refused body makes libcurl report only a write error,
    // which would otherwise map to Failed.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return FetchStatus::TooLarge;
    switch (result) {
        case CURLE_OK:
            // A 304 to a request that asked nothing conditional is no answer.
            if (httpCode == 304 && conditional)
                return FetchStatus::NotModified;
            // This client follows no redirects, so a 301 lands here as HttpError, as does a 404 or
            // a 304 to an unconditional request.
            return httpCode >= 200 && httpCode < 300 ? FetchStatus::Ok : FetchStatus::HttpError;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return FetchStatus::NoConnection;
        case CURLE_OPERATION_TIMEDOUT:
            return FetchStatus::TimedOut;
        // Any other result, such as a reset connection or a bad content encoding, counts as
        // Failed.
        default:
            return FetchStatus::Failed;
    }
}

// The fixed headers and the conditions of a list request, in `list`.
bool ListRequestHeaders(const curl_slist* fixed, const ListValidators& known, CurlList& list) {
    // Builds a separate list instead of appending to fixed, since the fixed list stays installed
    // for every other request.
    std::vector<std::string> lines;
    for (const curl_slist* item = fixed; item != nullptr; item = item->next)
        lines.emplace_back(item->data);
    if (IsUsableValidator(known.etag))
        lines.push_back("If-None-Match: " + known.etag);
    if (IsUsableValidator(known.lastModified))
        lines.push_back("If-Modified-Since: " + known.lastModified);
    for (const auto& line : lines) {
        // curl_slist_append returns the list's head, usually the pointer list already owns, so
        // release comes first and reset does not free the list it is handed back; on failure,
        // nullptr leaves list intact for its owner to free.
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (longer == nullptr)
            return false;
        list.release();
        list.reset(longer);
    }
    return true;
}

}  // namespace

struct HttpClient::Handles {
    // The multi handle keeps the connection cache, so Keep-Alive connections
    // are reused from one request to the next.
    CurlMulti multi;
    CurlEasy easy;
    CurlList headers;

    // Any failure returns false; Perform then drops the half-built handles and tries again on its
    // next call.
    bool Create() {
        multi.reset(curl_multi_init());
        easy = NewCurlEasy("http,https");
        if (!multi || !easy)
            return false;
        for (const char* header : {"Accept: text/html, */*", "Accept-Language: zh-cn",
                                   "Content-Type: text/html", "Connection: Keep-Alive"}) {
            // The same release-then-reset pattern as ListRequestHeaders; headers sits beside easy,
            // so the list lives as long as the handle uses it.
            curl_slist* longer = curl_slist_append(headers.get(), header);
            if (longer == nullptr)
                return false;
            headers.release();
            headers.reset(longer);
        }
        CURL* h = easy.get();
        bool ok = true;
        // Every option's result is folded into ok; any failure makes Create return false.
        auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
        set(curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)"));
        set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
        set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
        set(curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kBufferBytes));
        set(curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, kBufferBytes));
        set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ReceiveBody));
        set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ReceiveHeader));
        // No cookie engine is switched on: cookies are neither stored nor sent.
        return ok;
    }
};

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

void HttpClient::SetReadTimeout(milliseconds timeout) {
    // Clamped to at least 1 ms and stored atomically, so another thread may change it while a
    // request runs; it applies from the next Perform, which reads it once.
    readTimeoutMs_.store(std::max<long>(1, static_cast<long>(timeout.count())));
}

milliseconds HttpClient::ReadTimeout() const {
    return milliseconds(readTimeoutMs_.load());
}

void HttpClient::SetDeadline(milliseconds deadline) {
    // The same clamp; the deadline bounds a whole request, connecting included.
    deadlineMs_.store(std::max<long>(1, static_cast<long>(deadline.count())));
}

milliseconds HttpClient::Deadline() const {
    return milliseconds(deadlineMs_.load());
}

// Without validators the request goes out with the fixed headers only and no gzip, and a 304
// counts as HttpError.
HttpAnswer HttpClient::Get(const std::string& url, std::size_t maxBytes, const GiveUp& giveUp) {
    return Perform(url, maxBytes, nullptr, giveUp);
}

HttpAnswer HttpClient::GetList(const std::string& url, std::size_t maxBytes,
                               const ListValidators& known, const GiveUp& giveUp) {
    return Perform(url, maxBytes, &known, giveUp);
}

// The mutex is held for the whole request, so concurrent callers take turns on the one easy
// handle.
HttpAnswer HttpClient::Perform(const std::string& url, std::size_t maxBytes,
                               const ListValidators* known, const GiveUp& giveUp) {
    CurlTransferMark mark;
    std::lock_guard lock(mutex_);
    HttpAnswer answer;
    // Handles are kept only once all are made; a failed creation leaves handles_ empty and returns
    // an answer left at its defaults.
    if (!handles_) {
        auto fresh = std::make_unique<Handles>();
        if (!fresh->Create())
            return answer;
        handles_ = std::move(fresh);
    }
    CURLM* multi = handles_->multi.get();
    CURL* easy = handles_->easy.get();
    // The read timeout also serves as the connect timeout.
    const milliseconds timeout = ReadTimeout();

    Transfer transfer;
    transfer.maxBytes = maxBytes;
    char error[CURL_ERROR_SIZE] = {};
    CurlList listHeaders;
    // An empty known sends no condition, so a 304 to it is not treated as NotModified.
    const bool conditional = known != nullptr && !known->Empty();
    // Every request after this one goes out with the fixed headers only.
    struct PlainAgain {
        CURL* easy;
        curl_slist* headers;
        // plainAgain is destroyed before the earlier-declared listHeaders, so the easy handle
        // never points at a freed list; it also undoes gzip on every return, early ones included.
        ~PlainAgain() {
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr);
        }
    } plainAgain{easy, handles_->headers.get()};
    if (known != nullptr && !ListRequestHeaders(handles_->headers.get(), *known, listHeaders))
        return answer;
    if ((known != nullptr &&
         (curl_easy_setopt(easy, CURLOPT_HTTPHEADER, listHeaders.get()) != CURLE_OK ||
          curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip") != CURLE_OK)) ||
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count())) !=
            CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes)) !=
            CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer) != CURLE_OK ||
        curl_multi_add_handle(multi, easy) != CURLM_OK) {
        // An early return leaves the answer at its defaults.
        return answer;
    }

    std::optional<FetchStatus> abandoned;
    SpeedWatch speed(timeout, Deadline());
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            abandoned = FetchStatus::Failed;
            break;
        }
        // running reaches 0 once the single transfer is done, however it ended.
        if (running == 0)
            break;
        // Cancellation is checked before speed, so a request that is both cancelled and slow
        // reports Cancelled.
        if ((giveUp && giveUp()) || CurlTransfersAborted()) {
            abandoned = FetchStatus::Cancelled;
            break;
        }
        milliseconds wait{0};
        if (speed.TooSlow(transfer, wait)) {
            abandoned = FetchStatus::TimedOut;
            break;
        }
        // Wakes on socket activity or after wait, whichever comes first.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }

    CURLcode result = CURLE_OK;
    bool done = false;
    int queued = 0;
    // Drains every queued message, but only this handle's DONE result counts.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
            done = true;
        }
    }
    // Read before removal, while the handle still holds the last answer's code.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.httpCode);
    // Removing an unfinished transfer closes its connection.
    curl_multi_remove_handle(multi, easy);
    // Cleared because transfer and error live in this stack frame, and later uses of the handle
    // must not write into them.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

    // An abandoned request keeps the reason it was abandoned; a loop that ended without a DONE
    // message counts as Failed.
    if (abandoned) {
        answer.status = *abandoned;
    } else if (!done) {
        answer.status = FetchStatus::Failed;
    } else {
        answer.status = StatusOf(result, answer.httpCode, conditional, transfer);
        // The detail prefers libcurl's specific error buffer over its generic text.
        if (result != CURLE_OK)
            answer.detail = error[0] != '\0' ? error : curl_easy_strerror(result);
    }
    // The body is handed over only for Ok, and the validators also for a NotModified answer, which
    // confirms the caller's copy.
    if (answer.status == FetchStatus::Ok)
        answer.body = std::move(transfer.body);
    if (answer.status == FetchStatus::Ok || answer.status == FetchStatus::NotModified)
        answer.validators = std::move(transfer.validators);
    return answer;
}

HttpClient& IdHTTP1() {
    // Created on the first call and never deleted, so it stays usable during static destruction;
    // function-local static initialization is thread-safe.
    static auto* client = new HttpClient();
    return *client;
}

}  // namespace korvale
