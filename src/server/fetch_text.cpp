#include "fetch_text.h"

#include <string>

#include "log.h"
#include "session.h"

namespace korvale {
namespace {

const char* FetchStatusText(FetchStatus status) {
    switch (status) {
        case FetchStatus::Ok:
            return "ok";
        case FetchStatus::NotModified:
            return "not modified";
        case FetchStatus::NoConnection:
            return "no connection";
        case FetchStatus::TimedOut:
            return "timed out";
        case FetchStatus::HttpError:
            return "refused";
        case FetchStatus::TooLarge:
            return "answer too large";
        case FetchStatus::Cancelled:
            return "cancelled";
        case FetchStatus::Failed:
            return "transfer failed";
    }
    return "?";
}

// Every request leaves a line; a failure turned into an empty answer is one the
// callers swallow on purpose, so it is a warning here.
void LogAnswer(const std::string& url, const HttpAnswer& answer) {
    std::string line = "GET " + std::string(AddressForLog(url)) + ": ";
    line += FetchStatusText(answer.status);
    if (answer.httpCode != 0)
        line += ", HTTP " + std::to_string(answer.httpCode);
    if (!answer.detail.empty())
        line += " (" + answer.detail + ")";
    if (answer.Ok()) {
        LogDebug(line + ", " + std::to_string(answer.body.size()) + " bytes");
    } else if (answer.status == FetchStatus::Cancelled ||
               answer.status == FetchStatus::NotModified) {
        LogDebug(line);
    } else {
        LogWarning(line);
    }
}

// One request on the shared client, taking turns through `HttpBusy`.
template <class Request>
HttpAnswer FetchInTurn(Session& session, const std::string& url, const GiveUp& giveUp,
                       Request request) {
    auto gaveUp = [&giveUp] { return giveUp && giveUp(); };
    if (!AcquireHttp(session, gaveUp)) {
        HttpAnswer cancelled;
        cancelled.status = FetchStatus::Cancelled;
        LogAnswer(url, cancelled);
        return cancelled;
    }
    // Handed back however the request ends, an exception included, so that
    // no other worker waits for the client for ever.
    struct Turn {
        Session& session;
        ~Turn() { ReleaseHttp(session); }
    };
    HttpAnswer answer;
    {
        Turn turn{session};
        answer = request();
    }
    LogAnswer(url, answer);
    return answer;
}

}  // namespace

HttpAnswer FetchText(Session& session, HttpClient& client, const std::string& url,
                     std::size_t maxBytes, const GiveUp& giveUp) {
    return FetchInTurn(session, url, giveUp, [&] { return client.Get(url, maxBytes, giveUp); });
}

HttpAnswer FetchList(Session& session, HttpClient& client, const std::string& url,
                     const ListValidators& known, std::size_t maxBytes, const GiveUp& giveUp) {
    return FetchInTurn(session, url, giveUp,
                       [&] { return client.GetList(url, maxBytes, known, giveUp); });
}

bool TakeText(const HttpAnswer& answer, std::string& text) {
    if (!answer.Ok())
        return false;
    if (!answer.body.empty())
        text = answer.body;
    return true;
}

}  // namespace korvale
