#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "list_validators.h"

namespace korvale {

enum class FetchStatus {
    Ok,            // a 2xx answer, body complete
    NotModified,   // 304 to a conditional request: the copy the caller has is current
    NoConnection,  // the server could not be reached or resolved
    TimedOut,      // too slow: silent for the read time-out, slower than the
                   // lowest speed or past the request's deadline
    HttpError,     // the server answered with a status other than 2xx
    TooLarge,      // the body passed the caller's bound
    Cancelled,     // the caller gave up (closing) before the answer was in
    Failed,        // any other transfer failure (bad URL, broken connection)
};

struct HttpAnswer {
    FetchStatus status = FetchStatus::Failed;
    long httpCode = 0;  // 0 when no status line arrived
    std::string body;
    std::string detail;         // libcurl's word on a failed transfer, for the log
    ListValidators validators;  // the usable ETag and Last-Modified the answer carried

    [[nodiscard]] bool Ok() const { return status == FetchStatus::Ok; }
};

// Stop test for a request: checked while it waits; true abandons it.
using GiveUp = std::function<bool()>;

// The program's one HTTP client, `IdHTTP1`: GETs over HTTP (or HTTPS, fully
// verified) with the fixed request headers, no cookies, no proxy and a read
// time-out, on libcurl. One request at a time; callers take turns through the
// session's `HttpBusy` (FetchText). The read time-out and the deadline may be
// changed from any thread and apply from the next request on.
class HttpClient final {
  public:
    static constexpr std::chrono::milliseconds kInitialReadTimeout{10000};
    // No request, however steadily it trickles in, takes longer than this.
    static constexpr std::chrono::milliseconds kInitialDeadline{180000};
    // Within every read time-out a request must bring this many bytes per
    // second of it, so that a server sending a byte now and then fails the
    // request like a silent one.
    static constexpr std::size_t kLowestBytesPerSecond = 256;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void SetReadTimeout(std::chrono::milliseconds timeout);
    [[nodiscard]] std::chrono::milliseconds ReadTimeout() const;
    void SetDeadline(std::chrono::milliseconds deadline);
    [[nodiscard]] std::chrono::milliseconds Deadline() const;

    // One GET. The read time-out bounds every silence: connecting, waiting for
    // the answer and each pause inside it; each read time-out's worth of the
    // request must also bring kLowestBytesPerSecond, and the whole request
    // ends at the deadline. `giveUp` is asked about every
    // 100 ms while the request waits; the program's end
    // (CurlGlobal::AbortTransfers) cancels it the same way.
    [[nodiscard]] HttpAnswer Get(const std::string& url, std::size_t maxBytes,
                                 const GiveUp& giveUp = {});

    // The same GET for a list: asks only for a version other than the one
    // `known` describes (If-None-Match, If-Modified-Since), answered by
    // NotModified when the server has no other, and takes the body gzipped
    // (`maxBytes` bounds the unpacked body).
    [[nodiscard]] HttpAnswer GetList(const std::string& url, std::size_t maxBytes,
                                     const ListValidators& known, const GiveUp& giveUp = {});

  private:
    struct Handles;

    // `known` is null for a plain GET, else the list's validators.
    [[nodiscard]] HttpAnswer Perform(const std::string& url, std::size_t maxBytes,
                                     const ListValidators* known, const GiveUp& giveUp);

    std::atomic<long> readTimeoutMs_{kInitialReadTimeout.count()};
    std::atomic<long> deadlineMs_{kInitialDeadline.count()};
    std::mutex mutex_;  // guards handles_; taking turns makes it uncontended
    std::unique_ptr<Handles> handles_;
};

// The program's shared client. Never destroyed, so that it outlives every
// worker that uses it, whatever the order of the program's end.
HttpClient& IdHTTP1();

}  // namespace korvale
