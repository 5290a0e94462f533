#include "fetch_text.h"

#include "session.h"

namespace korvale {

HttpAnswer FetchText(Session& session, HttpClient& client, const std::string& url,
                     std::size_t maxBytes, const GiveUp& giveUp) {
    auto gaveUp = [&giveUp] { return giveUp && giveUp(); };
    if (!AcquireHttp(session, gaveUp)) {
        HttpAnswer cancelled;
        cancelled.status = FetchStatus::Cancelled;
        return cancelled;
    }
    HttpAnswer answer = client.Get(url, maxBytes, giveUp);
    ReleaseHttp(session);
    return answer;
}

bool TakeText(const HttpAnswer& answer, std::string& text) {
    if (!answer.Ok())
        return false;
    if (!answer.body.empty())
        text = answer.body;
    return true;
}

}  // namespace korvale
