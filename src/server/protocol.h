#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "station_id.h"

namespace korvale {

// Query constants of every request to the servers.
inline constexpr std::string_view kSysId = "8020";
inline constexpr std::string_view kProgramVersion = "7001";
inline constexpr std::string_view kChannelId = "6008";

// The directory server that names the application server.
inline constexpr std::string_view kDirectoryServer = "dir.korvale.net";
// Replaces kDirectoryServer when set, for self-hosting and tests: host or
// host:port for plain HTTP, https://host[:port] for HTTPS.
inline constexpr const char* kDirectoryServerVariable = "KORVALE_DIRECTORY_SERVER";
inline constexpr std::string_view kHttpsPrefix = "https://";

// Largest answers taken; anything larger is a failed request.
inline constexpr std::size_t kMaxTextAnswerBytes = 32u << 20;
inline constexpr std::size_t kMaxLogoBytes = 2u << 20;

// The directory server address in use: the environment's override when it is
// set and not empty, else kDirectoryServer.
[[nodiscard]] std::string DirectoryServerAddress();

// Whether requests to `server` (a directory or application server address as
// the builders below take it) go over HTTPS.
[[nodiscard]] bool UsesHttps(std::string_view server);

// The application server as the requests use it, from the lookup's answer:
// behind an HTTPS directory server it is reached over HTTPS too (a bare host
// or an http:// answer is taken to https://), so that the account never
// travels in plain text after a secure lookup; otherwise the answer as given.
[[nodiscard]] std::string AppServerFromLookup(std::string_view directoryServer,
                                              std::string_view answer);

// A query value with every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
[[nodiscard]] std::string PercentEncoded(std::string_view value);

// Request URLs. A server address is host[:port] for plain HTTP or carries its
// https:// (or http://) prefix; every query value is percent-encoded.
[[nodiscard]] std::string AppServerLookupUrl(std::string_view directoryServer);
[[nodiscard]] std::string ConfigUrl(std::string_view appServer);
[[nodiscard]] std::string ConfigUrlWithAccount(std::string_view appServer, std::string_view userId,
                                               std::string_view password);
[[nodiscard]] std::string AccountUpgradeUrl(std::string_view appServer, std::string_view userId,
                                            std::string_view password);
// A list, the installer and any other path on the application server.
[[nodiscard]] std::string AppServerUrl(std::string_view appServer, std::string_view location);
[[nodiscard]] std::string LogoUrl(std::string_view appServer, std::string_view stationId);

// A request URL as it may be logged: without its query, which can carry the
// account's password.
[[nodiscard]] std::string_view AddressForLog(std::string_view url);

}  // namespace korvale
