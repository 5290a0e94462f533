/*
 * Builds the request URLs for the directory and application servers. Base gives each server
 * address a scheme, Joined concatenates the pieces in order, and the query values pass through
 * PercentEncoded. AppServerFromLookup keeps an HTTPS lookup's application server on HTTPS, and
 * AddressForLog cuts the query off before a URL is logged.
 */
#include "protocol.h"

#include <cstdlib>

namespace korvale {
namespace {

// Plain concatenation: no separators are added, so each part brings its own '/', '?' or '&'.
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (auto part : parts)
        text.append(part);
    return text;
}

constexpr std::string_view kHttpPrefix = "http://";

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The scheme and address part of a URL.
std::string Base(std::string_view server) {
    if (StartsWith(server, kHttpsPrefix) || StartsWith(server, kHttpPrefix))
        return std::string(server);
    return std::string(kHttpPrefix) + std::string(server);
}

}  // namespace

bool UsesHttps(std::string_view server) {
    return StartsWith(server, kHttpsPrefix);
}

std::string AppServerFromLookup(std::string_view directoryServer, std::string_view answer) {
    if (!UsesHttps(directoryServer) || UsesHttps(answer))
        return std::string(answer);
    if (StartsWith(answer, kHttpPrefix))
        answer.remove_prefix(kHttpPrefix.size());
    return std::string(kHttpsPrefix) + std::string(answer);
}

std::string PercentEncoded(std::string_view value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value) {
        // Through unsigned char so that bytes above 0x7F index the table correctly: byte 0xE4
        // gives %E4, a space gives %20 and a slash gives %2F.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kDigits[byte >> 4]);
            encoded.push_back(kDigits[byte & 0x0F]);
        }
    }
    return encoded;
}

std::string DirectoryServerAddress() {
    const char* overridden = std::getenv(kDirectoryServerVariable);
    // An empty variable counts as unset.
    if (overridden != nullptr && *overridden != '\0')
        return overridden;
    return std::string(kDirectoryServer);
}

// The lookup names the constants in its own order and against other keys.
std::string AppServerLookupUrl(std::string_view directoryServer) {
    return Joined({Base(directoryServer), "/getAppServer.jsp?sysid=", PercentEncoded(kSysId),
                   "&channelid=", PercentEncoded(kProgramVersion),
                   "&version=", PercentEncoded(kChannelId)});
}

std::string ConfigUrl(std::string_view appServer) {
    // ConfigUrlWithAccount appends to this, so its account parameters follow these three with '&'.
    return Joined({Base(appServer), "/getConf.jsp?sysid=", PercentEncoded(kSysId), "&version=",
                   PercentEncoded(kProgramVersion), "&channelid=", PercentEncoded(kChannelId)});
}

std::string ConfigUrlWithAccount(std::string_view appServer, std::string_view userId,
                                 std::string_view password) {
    return Joined({ConfigUrl(appServer), "&userID=", PercentEncoded(userId),
                   "&password=", PercentEncoded(password)});
}

std::string AccountUpgradeUrl(std::string_view appServer, std::string_view userId,
                              std::string_view password) {
    return Joined({Base(appServer), "/channelServ/updateV.jsp?userID=", PercentEncoded(userId),
                   "&password=", PercentEncoded(password), "&version=",
                   PercentEncoded(kProgramVersion), "&channelid=", PercentEncoded(kChannelId)});
}

std::string AppServerUrl(std::string_view appServer, std::string_view location) {
    return Joined({Base(appServer), "/", location});
}

std::string LogoUrl(std::string_view appServer, std::string_view stationId) {
    return Joined({Base(appServer), "/logo/", stationId, ".gif"});
}

std::string_view AddressForLog(std::string_view url) {
    // Without a '?' find gives npos and the whole URL comes back; the view points into `url`,
    // which must outlive it.
    return url.substr(0, url.find('?'));
}

}  // namespace korvale
