#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// Where a stream address points: the server the loopback gateway speaks to on
// the player's behalf, and the request target the player sends it.
struct GatewayTarget {
    std::string playerScheme;    // the scheme the player keeps: http, mmsh or mms
    std::string upstreamScheme;  // the scheme the gateway fetches with: http or https
    std::string authority;       // user info, host and port as written ("host:8000")
    std::string hostPort;        // host and port with the scheme's default filled in
    std::string target;          // path and query, at least "/"; no fragment

    bool operator==(const GatewayTarget&) const = default;
};

// Splits an address that travels over HTTP (http, https, mmsh, and mms, whose
// fallback is HTTP) into its server and request target; nullopt for any other
// scheme, which never follows a redirect and so reaches the player directly.
[[nodiscard]] std::optional<GatewayTarget> SplitGatewayAddress(std::string_view url);

// The server's key: one loopback port per key, so that a playlist's relative
// and root-relative references stay with their server.
[[nodiscard]] std::string OriginKey(const GatewayTarget& target);

// What the gateway fetches for `requestTarget` received on the port of `origin`.
[[nodiscard]] std::string UpstreamAddress(const GatewayTarget& origin,
                                          std::string_view requestTarget);

// What the player opens: the same target on the gateway's port for the server.
[[nodiscard]] std::string LoopbackAddress(const GatewayTarget& target, int port);

// A redirect is followed only to an http or https address: anything else a
// server names (file, fd, smb, a capture device...) is refused.
[[nodiscard]] bool IsFollowableRedirect(std::string_view url);

}  // namespace korvale
