#include "gateway_exchange.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>

#include "ascii_case.h"
#include "c_handle.h"
#include "gateway_head.h"
#include "icy_metadata_reader.h"
#include "icy_title.h"
#include "log.h"

namespace korvale {
namespace {

using CurlOwner = CHandle<CURL, curl_easy_cleanup>;
using HeaderList = CHandle<curl_slist, curl_slist_free_all>;

constexpr std::size_t kMaxRequestHead = 16 * 1024;
constexpr int kMaxRedirects = 5;
constexpr int kRequestWaitMs = 10'000;
constexpr long kConnectTimeoutSeconds = 10;
// A stream that plays at its pace comes in small pieces several times a
// second, and passing on each at once would wake this thread and the player's
// for every one. Once the player has had a few seconds of it, a read that
// emptied the socket waits a moment, so that the next takes what came in
// meanwhile: a few wake-ups a second instead of one per piece, and no less
// data (the kernel keeps it), only a little later than it could have come.
constexpr auto kPacingAfter = std::chrono::seconds(3);
constexpr int kPacingPauseMs = 300;
constexpr std::size_t kReadBufferBytes = 16 * 1024;
constexpr std::string_view kBadGateway =
    "HTTP/1.0 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Waits until `fd` is ready for `events`; false when the gateway stops or the
// wait runs out.
bool WaitFor(int fd, short events, int stopFd, int timeoutMs) {
    pollfd waits[] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(waits, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && !waits[1].revents && (waits[0].revents & (events | POLLHUP | POLLERR));
    }
}

bool SendAll(int client, std::string_view bytes, int stopFd) {
    while (!bytes.empty()) {
        const auto sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(client, POLLOUT, stopFd, -1))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

struct Request {
    std::string target;
    std::vector<std::string> headers;
};

// The player's request line and headers; nullopt for anything but a GET.
std::optional<Request> ReadRequest(int client, int stopFd) {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kMaxRequestHead || !WaitFor(client, POLLIN, stopFd, kRequestWaitMs))
            return std::nullopt;
        char buffer[2048];
        const auto got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return std::nullopt;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    Request request;
    std::size_t lineStart = 0;
    for (bool first = true;; first = false) {
        const auto lineEnd = head.find("\r\n", lineStart);
        const std::string_view line(head.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (line.empty())
            break;
        if (first) {
            const auto space = line.find(' ');
            const auto secondSpace = line.find(' ', space + 1);
            if (line.substr(0, space) != "GET" || secondSpace == std::string_view::npos)
                return std::nullopt;
            request.target = line.substr(space + 1, secondSpace - space - 1);
            if (request.target.empty() || request.target.front() != '/')
                return std::nullopt;
        } else if (!IsHopHeader(line) && !StartsWithIgnoringCase(line, "icy-metadata:")) {
            request.headers.emplace_back(line);
        }
    }
    return request;
}

// One fetch of the exchange, redirects included, and its answer's way back.
struct Fetch {
    int client = -1;
    int stopFd = -1;
    std::string address;  // what is being fetched now
    const std::atomic<bool>* stopping = nullptr;
    CURL* easy = nullptr;
    std::string statusLine;
    std::vector<std::string> headers;
    bool headSent = false;
    bool chunked = false;
    std::string rawHead;  // an answer without an HTTP status line, until its head ends
    const TitleHandler* onTitle = nullptr;
    std::chrono::steady_clock::time_point headSentAt;
    std::optional<IcyMetadataReader> metadata;  // when the answer interleaves titles
    std::optional<std::string> lastTitleBytes;
    std::string audio;

    // The answer's titles are ours: the player gets the audio alone, so it
    // neither reads them itself nor opens a second connection to ask for them
    // (libVLC does that on seeing any "icy-name" header). The station's ICY
    // headers name it and its genre, which the catalogue already knows.
    void TakeIcyHeaders() {
        std::size_t interval = 0;
        std::erase_if(headers, [&interval](const std::string& header) {
            if (!StartsWithIgnoringCase(header, "icy-"))
                return false;
            if (StartsWithIgnoringCase(header, "icy-metaint:"))
                interval = MetadataInterval(std::string_view(header).substr(12));
            return true;
        });
        if (interval == 0)
            return;
        metadata.emplace(interval, [this](std::string_view block) {
            // A block without a title changes nothing; an empty or unreadable
            // one means the station names no song now. Many servers repeat
            // the title in every block: only a new one is decoded.
            const auto bytes = StreamTitleBytes(block);
            if (!bytes || bytes == lastTitleBytes)
                return;
            lastTitleBytes = bytes;
            if (*onTitle)
                (*onTitle)(DecodeTitle(*bytes).value_or(std::string()));
        });
    }

    [[nodiscard]] bool IsRedirect() const {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code >= 300 && code < 400;
    }

    // The Location header as the server wrote it, for the log.
    [[nodiscard]] std::string RawLocation() const {
        for (const std::string& header : headers) {
            if (StartsWithIgnoringCase(header, "location:"))
                return header.substr(9);
        }
        return "(none)";
    }

    bool SendHead() {
        headSent = true;
        headSentAt = std::chrono::steady_clock::now();
        TakeIcyHeaders();
        const auto head = PlayerHead({statusLine, headers}, chunked);
        if (!head) {
            // Only a redirect libcurl could not see as one (an "ICY 302") gets here.
            LogWarning("Stream gateway: refused the redirect of " + address + " to" +
                       RawLocation() + ": not followed");
            SendAll(client, kBadGateway, stopFd);
            return false;
        }
        return SendAll(client, *head, stopFd);
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* fetch = static_cast<Fetch*>(self);
        std::string_view line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (StartsWithIgnoringCase(line, "HTTP/") || StartsWithIgnoringCase(line, "ICY ")) {
            fetch->statusLine = line;  // a new answer: a redirect's or the last one
            fetch->headers.clear();
            fetch->chunked = false;
        } else if (!line.empty()) {
            if (StartsWithIgnoringCase(line, "transfer-encoding:"))
                fetch->chunked = true;
            fetch->headers.emplace_back(line);
        }
        return size * count;
    }

    // Shoutcast servers answer "ICY 200 OK", which libcurl passes on as a body
    // of its own (HTTP/0.9). Its head is taken apart here like any other, so
    // the player gets it checked and rewritten too.
    bool TakeRawHead(std::string_view& bytes) {
        if (!statusLine.empty())
            return true;
        rawHead.append(bytes);
        bytes = {};
        if (rawHead.size() >= 4 && !StartsWithIgnoringCase(rawHead, "ICY ")) {
            statusLine = "HTTP/1.0 200 OK";  // a true HTTP/0.9 answer: all of it is the body
            bytes = rawHead;
            return true;
        }
        const auto end = FindHeadEnd(rawHead);
        if (!end)
            return rawHead.size() <= kMaxRequestHead;
        AnswerHead head = SplitRawHead(std::string_view(rawHead).substr(0, end->headLength));
        statusLine = std::move(head.statusLine);
        headers = std::move(head.headers);
        bytes = std::string_view(rawHead).substr(end->bodyStart);
        return true;
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* fetch = static_cast<Fetch*>(self);
        std::string_view bytes(data, size * count);
        if (!fetch->TakeRawHead(bytes))
            return 0;
        if (bytes.empty())
            return size * count;
        if (!fetch->headSent) {
            if (fetch->IsRedirect())
                return size * count;  // a redirect's page is not the answer
            if (!fetch->SendHead())
                return 0;
        }
        if (fetch->metadata) {
            fetch->audio.clear();
            fetch->metadata->Feed(bytes, fetch->audio);
            bytes = fetch->audio;
        }
        if (!SendAll(fetch->client, bytes, fetch->stopFd))
            return 0;
        // A chunked answer comes to us a chunk at a time, however much has
        // arrived: there a short piece says nothing about the socket.
        if (!fetch->chunked && size * count < kReadBufferBytes &&
            std::chrono::steady_clock::now() - fetch->headSentAt >= kPacingAfter)
            fetch->Pause();
        return size * count;
    }

    // Waits the pacing pause, or less when the gateway stops or the player
    // hangs up (the progress check then ends the fetch).
    void Pause() const {
        pollfd waits[] = {{client, POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
        while (::poll(waits, 2, kPacingPauseMs) < 0 && errno == EINTR) {
        }
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* fetch = static_cast<Fetch*>(self);
        if (fetch->stopping->load())
            return 1;
        // The player hung up (it stopped or moved on): the fetch ends with it.
        pollfd wait{fetch->client, POLLRDHUP, 0};
        return ::poll(&wait, 1, 0) > 0 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR)) ? 1 : 0;
    }
};

void SendBadGateway(int client, int stopFd) {
    SendAll(client, kBadGateway, stopFd);
}

}  // namespace

void ServeGatewayExchange(int client, const GatewayTarget& origin,
                          const std::atomic<bool>& stopping, int stopFd,
                          const TitleHandler& onTitle) {
    const auto request = ReadRequest(client, stopFd);
    if (!request) {
        SendAll(client, "HTTP/1.0 400 Bad Request\r\nConnection: close\r\n\r\n", stopFd);
        return;
    }
    CurlOwner easy(curl_easy_init());
    if (!easy) {
        SendBadGateway(client, stopFd);
        return;
    }
    HeaderList headers(curl_slist_append(nullptr, "Icy-MetaData: 1"));
    if (!headers) {
        SendBadGateway(client, stopFd);
        return;
    }
    for (const std::string& header : request->headers) {
        curl_slist* more = curl_slist_append(headers.get(), header.c_str());
        if (!more)
            break;
        static_cast<void>(headers.release());
        headers.reset(more);
    }
    Fetch fetch;
    fetch.client = client;
    fetch.stopFd = stopFd;
    fetch.stopping = &stopping;
    fetch.easy = easy.get();
    fetch.onTitle = &onTitle;
    std::string address = UpstreamAddress(origin, request->target);
    for (int hop = 0;; ++hop) {
        CURL* e = easy.get();
        fetch.address = address;
        curl_easy_setopt(e, CURLOPT_URL, address.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(e, CURLOPT_HTTP09_ALLOWED, 1L);  // "ICY 200 OK"
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(kReadBufferBytes));
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Fetch::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &fetch);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Fetch::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &fetch);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Fetch::OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &fetch);
        const CURLcode result = curl_easy_perform(e);
        if (fetch.headSent)
            return;  // the answer went back; however it ended, the player sees it end
        if (result != CURLE_OK) {
            if (!stopping.load())
                LogWarning("Stream gateway: " + address + ": " + curl_easy_strerror(result));
            SendBadGateway(client, stopFd);
            return;
        }
        if (!fetch.IsRedirect()) {
            fetch.SendHead();  // an answer without a body
            return;
        }
        char* location = nullptr;
        curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
        if (!location || !IsFollowableRedirect(location)) {
            LogWarning("Stream gateway: refused the redirect of " + address + " to" +
                       fetch.RawLocation() + ": not an http or https address");
            SendBadGateway(client, stopFd);
            return;
        }
        if (hop == kMaxRedirects) {
            LogWarning("Stream gateway: " + address + ": too many redirects");
            SendBadGateway(client, stopFd);
            return;
        }
        LogDebug("Stream gateway: " + address + " redirects to " + location);
        address = location;
    }
}

}  // namespace korvale
