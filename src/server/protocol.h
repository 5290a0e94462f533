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
// Replaces kDirectoryServer when set (host or host:port), for self-hosting and tests.
inline constexpr const char* kDirectoryServerVariable = "KORVALE_DIRECTORY_SERVER";

// Largest answers taken; anything larger is a failed request.
inline constexpr std::size_t kMaxTextAnswerBytes = 32u << 20;
inline constexpr std::size_t kMaxLogoBytes = 2u << 20;

// The directory server address in use: the environment's override when it is
// set and not empty, else kDirectoryServer.
[[nodiscard]] std::string DirectoryServerAddress();

// Request URLs. Every value is inserted unchanged, without encoding.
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
