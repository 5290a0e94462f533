#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "gateway_address.h"

namespace korvale {

// Told each song title the answer announces, as text to show ("" for none).
using TitleHandler = std::function<void(const std::string& title)>;

// One exchange on a gateway port: reads the player's request from `client`,
// fetches it from `origin` (redirects only to http and https) and streams the
// answer back. Every request asks for the server's song titles; an answer that
// interleaves them reaches the player without them, and they go to `onTitle`
// (which may be empty). Returns when the answer ended, the player hung up, or `stopping`
// is set; `wakeFd` becomes readable when it is.
void ServeGatewayExchange(int client, const GatewayTarget& origin,
                          const std::atomic<bool>& stopping, int wakeFd,
                          const TitleHandler& onTitle);

}  // namespace korvale
