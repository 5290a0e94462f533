/*
 * Splits a stream address into the pieces the loopback gateway needs, and builds addresses from
 * them. SplitGatewayAddress maps the scheme through kRules to the scheme the player keeps and the
 * one fetched upstream. It also separates the authority from the request target. OriginKey groups
 * targets per server. UpstreamAddress and LoopbackAddress rebuild the far and near addresses.
 * IsFollowableRedirect reuses the split to accept only http and https.
 */
#include "gateway_address.h"

#include <algorithm>

#include "ascii_case.h"
#include "stream_url.h"

namespace korvale {
namespace {

struct SchemeRule {
    std::string_view scheme;
    std::string_view playerScheme;
    std::string_view upstreamScheme;
    std::string_view defaultPort;
};

// mms tries its own TCP protocol first and falls back to HTTP (mmsh); over the
// gateway only the HTTP form reaches the server.
constexpr SchemeRule kRules[] = {
    {"http", "http", "http", "80"},
    {"https", "http", "https", "443"},
    {"mmsh", "mmsh", "http", "80"},
    {"mms", "mms", "http", "80"},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

// The host and port of an authority without its user info, the port filled in.
std::string HostAndPort(std::string_view authority, std::string_view defaultPort) {
    // rfind keeps only what follows the last '@': "user@Host:8000" gives "host:8000".
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon counts as the port separator only after any ']' and with something after it, so
    // "[::1]" becomes "[::1]:80".
    const bool hasPort = colon != std::string_view::npos &&
                         (bracket == std::string_view::npos || colon > bracket) &&
                         colon + 1 < authority.size();
    std::string host = Lower(hasPort ? authority.substr(0, colon) : authority);
    if (colon != std::string_view::npos && !hasPort && colon + 1 == authority.size())
        host.pop_back();  // "host:" names the default port
    return host + ":" + std::string(hasPort ? authority.substr(colon + 1) : defaultPort);
}

}  // namespace

std::optional<GatewayTarget> SplitGatewayAddress(std::string_view url) {
    if (!IsStreamUrl(url))
        return std::nullopt;
    const auto colon = url.find("://");
    const auto scheme = url.substr(0, colon);
    const auto rule = std::ranges::find_if(
        kRules, [&](const SchemeRule& r) { return EqualIgnoringAsciiCase(r.scheme, scheme); });
    if (rule == std::end(kRules))
        return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    // The fragment is cut before the authority is looked for, so "host#x" has the authority
    // "host".
    rest = rest.substr(0, rest.find('#'));
    const auto pathStart = rest.find_first_of("/?");
    const auto authority = rest.substr(0, pathStart);
    // An empty authority, or one with a space or backslash, is refused.
    if (authority.empty() || authority.find_first_of(" \\") != std::string_view::npos)
        return std::nullopt;
    GatewayTarget target;
    target.playerScheme = rule->playerScheme;
    target.upstreamScheme = rule->upstreamScheme;
    target.authority = authority;
    target.hostPort = HostAndPort(authority, rule->defaultPort);
    target.target = pathStart == std::string_view::npos ? "/" : std::string(rest.substr(pathStart));
    if (target.target.front() == '?')
        target.target.insert(0, "/");
    return target;
}

std::string OriginKey(const GatewayTarget& target) {
    // Both schemes are in the key, so http and https on one authority get separate ports.
    return target.playerScheme + " " + target.upstreamScheme + "://" + target.authority;
}

std::string UpstreamAddress(const GatewayTarget& origin, std::string_view requestTarget) {
    std::string address = origin.upstreamScheme + "://" + origin.authority;
    if (requestTarget.empty() || requestTarget.front() != '/')
        address += '/';
    return address + std::string(requestTarget);
}

std::string LoopbackAddress(const GatewayTarget& target, int port) {
    // The player opens an https address as plain http on the loopback port; the gateway fetches it
    // upstream with https.
    return target.playerScheme + "://127.0.0.1:" + std::to_string(port) + target.target;
}

bool IsFollowableRedirect(std::string_view url) {
    const auto split = SplitGatewayAddress(url);
    // https also gives the player scheme http, so it is followed; mmsh and mms are not.
    return split && split->playerScheme == "http";
}

}  // namespace korvale
