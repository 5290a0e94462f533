#pragma once

#include <string_view>

namespace korvale {

// libVLC asks, for every connection it opens, which proxy leads to the
// address: it starts libproxy's "proxy" helper and, without one, takes the
// http_proxy variable as it is, ignoring no_proxy. Every address the player
// opens is the stream gateway's on 127.0.0.1, which no proxy can reach: with
// http_proxy set (as in many offices and schools) no station would play, and
// every segment of an HLS station would start a process. The program answers
// that question itself for loopback addresses: no proxy. The gateway's own
// requests to the stations still take the proxies the environment names.

// Whether `url` ("http://host:port", as libVLC asks) names this machine.
[[nodiscard]] bool IsLoopbackUrl(std::string_view url);

// Makes sure the answer above is linked into every program that plays.
void AnswerLoopbackProxyLookups();

}  // namespace korvale
