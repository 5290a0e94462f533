/*
 * Opens stream addresses through one libcurl multi handle, several at a time, to see whether each
 * gives audio and how fast. ProbeAddresses fills free slots with Transfer objects and drives them
 * with curl_multi_perform. It turns each finished transfer into a ProbeResult stored at the
 * address's index, so results keep the input order however transfers finish. Each Transfer's
 * OnBody keeps the first body bytes and ends its transfer at once. Finish then judges the status,
 * those bytes and the libcurl code.
 */
#include "stream_probe.h"

#include <algorithm>
#include <cstdio>
#include <list>
#include <string_view>

#include <curl/curl.h>

#include "answer_kind.h"
#include "ascii_case.h"
#include "curl_handles.h"
#include "stream_url.h"

namespace korvale {
namespace {

using Clock = std::chrono::steady_clock;

// Enough of the body to tell a page from audio.
constexpr std::size_t kSniffBytes = 1024;

// The player's own user agent, so that a server that sorts clients by it
// answers this check as it would answer the player.
constexpr const char* kUserAgent = "Korvale/1.0 LibVLC";

// One address being opened. It leaves the multi handle before its easy handle
// is cleaned up.
class Transfer final {
  public:
    Transfer(CURLM* multi, std::size_t index) : multi_(multi), index_(index) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // added_ guards the removal, so a Transfer whose Start failed leaves the multi handle alone.
    // The destructor body runs before easy_ is destroyed, so the handle leaves the multi handle
    // before cleanup.
    ~Transfer() {
        if (added_)
            curl_multi_remove_handle(multi_, easy_.get());
    }

    // `icyAnswer` must outlive the transfer.
    bool Start(const std::string& url, std::chrono::milliseconds limit, curl_slist* icyAnswer) {
        easy_ = NewCurlEasy("http,https");
        if (!easy_)
            return false;
        CURL* easy = easy_.get();
        const long limitMs = static_cast<long>(limit.count());
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // The Transfer's address travels with the handle so ProbeAddresses can match a finished
        // handle back to it. Transfers live in a std::list, whose elements never move.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, icyAnswer);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // The same limit bounds the connection and the whole transfer, both counted from when it
        // starts.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limitMs);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // Taken just before the handle is added, so seconds includes connecting and any redirects.
        started_ = Clock::now();
        added_ = curl_multi_add_handle(multi_, easy) == CURLM_OK;
        return added_;
    }

    std::size_t Index() const { return index_; }

    // Checks run in order: a non-2xx status, then whether body bytes came, then libcurl's code.
    // Since OnBody ends each transfer by taking no bytes, a transfer with a body ends with a write
    // error. The body branch must therefore come before the code is looked at.
    ProbeResult Finish(CURLcode code, std::chrono::milliseconds limit) const {
        ProbeResult result;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &result.httpStatus);
        const char* type = nullptr;
        curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &type);
        result.contentType = type != nullptr ? type : "";
        result.answered = result.httpStatus > 0;
        // A final status of 404, for instance, gives "HTTP 404" whatever the body holds.
        if (result.answered && (result.httpStatus < 200 || result.httpStatus >= 300)) {
            result.error = "HTTP " + std::to_string(result.httpStatus);
            return result;
        }
        if (firstBytesAt_) {
            switch (ClassifyAnswer(result.contentType, firstBytes_)) {
                case AnswerKind::Audio:
                case AnswerKind::Playlist:
                    result.working = true;
                    result.seconds =
                        std::chrono::duration<double>(*firstBytesAt_ - started_).count();
                    break;
                case AnswerKind::Html:
                    result.error = "an HTML page, not audio";
                    break;
                case AnswerKind::Other:
                    result.error = result.contentType.empty()
                                       ? "not audio (no content type)"
                                       : "not audio (" + MediaType(result.contentType) + ")";
                    break;
            }
            return result;
        }
        if (code == CURLE_OK) {
            result.error = "no data";
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            char seconds[32];
            // %g prints 10000 ms as 10 and 2500 ms as 2.5.
            std::snprintf(seconds, sizeof seconds, "%g", limit.count() / 1000.0);
            // A status line without body bytes reads as "no data", and no status line at all as
            // "no answer".
            result.error = std::string(result.answered ? "no data" : "no answer") +
                           " within the time limit (" + seconds + " s)";
        } else {
            // libcurl's own message for this transfer is preferred over the generic text for the
            // code.
            result.error = error_[0] != '\0' ? error_ : curl_easy_strerror(code);
        }
        return result;
    }

  private:
    // The first body bytes are all the check needs: returning less than was
    // given ends the transfer.
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        // Only the first call with bytes records the time and up to kSniffBytes of data. Returning
        // 0, less than any non-empty chunk, ends the transfer.
        if (bytes > 0 && !transfer.firstBytesAt_) {
            transfer.firstBytesAt_ = Clock::now();
            transfer.firstBytes_.assign(data, std::min(bytes, kSniffBytes));
        }
        return 0;
    }

    CURLM* multi_;
    std::size_t index_;
    CurlEasy easy_;
    bool added_ = false;
    Clock::time_point started_;
    std::optional<Clock::time_point> firstBytesAt_;
    std::string firstBytes_;
    char error_[CURL_ERROR_SIZE] = {};
};

bool IsHttp(std::string_view url) {
    const auto scheme = url.substr(0, url.find("://"));
    return EqualIgnoringAsciiCase(scheme, "http") || EqualIgnoringAsciiCase(scheme, "https");
}

ProbeResult NotOpened(std::string error) {
    ProbeResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

std::vector<ProbeResult> ProbeAddresses(const std::vector<std::string>& urls,
                                        const ProbeOptions& options) {
    std::vector<ProbeResult> results(urls.size());
    // Shoutcast servers answer "ICY 200 OK" where others say "HTTP/1.0 200 OK";
    // the player takes their streams, so this check does too.
    const CurlList icyAnswer(curl_slist_append(nullptr, "ICY 200 OK"));
    const CurlMulti multi(curl_multi_init());
    if (!multi || !icyAnswer) {
        std::ranges::fill(results, NotOpened("cannot set up libcurl"));
        return results;
    }
    // A parallel of 0 would never start anything, so it counts as 1.
    const std::size_t parallel = std::max<std::size_t>(options.parallel, 1);
    std::list<Transfer> open;
    std::size_t next = 0;
    while (next < urls.size() || !open.empty()) {
        while (open.size() < parallel && next < urls.size()) {
            const std::size_t index = next++;
            // A Start failure drops the Transfer at once; since added_ stayed false, its
            // destructor does nothing with the multi handle.
            if (!IsStreamUrl(urls[index])) {
                results[index] = NotOpened("not a stream address");
            } else if (!IsHttp(urls[index])) {
                results[index] = NotOpened("not checked: only http and https are opened");
            } else if (!open.emplace_back(multi.get(), index)
                            .Start(urls[index], options.timeLimit, icyAnswer.get())) {
                results[index] = NotOpened("cannot set up libcurl");
                open.pop_back();
            }
        }
        int running = 0;
        // After a failure the loop goes on with the remaining addresses on the same multi handle,
        // skipping the poll.
        if (const CURLMcode failed = curl_multi_perform(multi.get(), &running);
            failed != CURLM_OK) {
            // The multi handle is broken: nothing open can finish any more.
            for (const auto& transfer : open)
                results[transfer.Index()] = NotOpened(curl_multi_strerror(failed));
            open.clear();
            continue;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            void* owner = nullptr;
            // A message whose handle matches no open Transfer is skipped.
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
            const auto done = std::ranges::find_if(
                open, [&](const Transfer& transfer) { return owner == &transfer; });
            if (done == open.end())
                continue;
            results[done->Index()] = done->Finish(message->data.result, options.timeLimit);
            // Erasing destroys the Transfer, which takes its handle out of the multi handle.
            open.erase(done);
        }
        // Sleeps until a transfer has news or one of libcurl's own timers is due.
        if (!open.empty())
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    return results;
}

}  // namespace korvale
