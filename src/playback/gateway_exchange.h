#pragma once

#include <atomic>

#include "gateway_address.h"

namespace korvale {

// One exchange on a gateway port: reads the player's request from `client`,
// fetches it from `origin` (redirects only to http and https) and streams the
// answer back. Returns when the answer ended, the player hung up, or `stopping`
// is set; `wakeFd` becomes readable when it is.
void ServeGatewayExchange(int client, const GatewayTarget& origin,
                          const std::atomic<bool>& stopping, int wakeFd);

}  // namespace korvale
