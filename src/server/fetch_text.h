#pragma once

#include <cstddef>
#include <string>

#include "http_client.h"
#include "protocol.h"

namespace korvale {

class Session;

// One GET on the shared client, taking turns through `HttpBusy`: waits until
// the client is free and takes it in one step, sends the request and frees the
// client as soon as the answer is in or the request failed. Cancelled when
// `giveUp` turns true while waiting for the client or for the answer.
//
// A successful answer with an empty body carries no text: callers keep the
// value they had (see TakeText).
[[nodiscard]] HttpAnswer FetchText(Session& session, HttpClient& client, const std::string& url,
                                   std::size_t maxBytes = kMaxTextAnswerBytes,
                                   const GiveUp& giveUp = {});

// The same for a list (HttpClient::GetList): conditional on `known`, gzip accepted.
[[nodiscard]] HttpAnswer FetchList(Session& session, HttpClient& client, const std::string& url,
                                   const ListValidators& known,
                                   std::size_t maxBytes = kMaxTextAnswerBytes,
                                   const GiveUp& giveUp = {});

// Replaces `text` by the answer's body when the request succeeded with a
// non-empty body; returns whether the request succeeded.
bool TakeText(const HttpAnswer& answer, std::string& text);

}  // namespace korvale
