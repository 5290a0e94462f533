#include "protocol.h"

#include <cstdlib>

namespace korvale {
namespace {

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (auto part : parts)
        text.append(part);
    return text;
}

}  // namespace

std::string DirectoryServerAddress() {
    const char* overridden = std::getenv(kDirectoryServerVariable);
    if (overridden != nullptr && *overridden != '\0')
        return overridden;
    return std::string(kDirectoryServer);
}

// The lookup names the constants in its own order and against other keys.
std::string AppServerLookupUrl(std::string_view directoryServer) {
    return Joined({"http://", directoryServer, "/getAppServer.jsp?sysid=", kSysId,
                   "&channelid=", kProgramVersion, "&version=", kChannelId});
}

std::string ConfigUrl(std::string_view appServer) {
    return Joined({"http://", appServer, "/getConf.jsp?sysid=", kSysId,
                   "&version=", kProgramVersion, "&channelid=", kChannelId});
}

std::string ConfigUrlWithAccount(std::string_view appServer, std::string_view userId,
                                 std::string_view password) {
    return Joined({ConfigUrl(appServer), "&userID=", userId, "&password=", password});
}

std::string AccountUpgradeUrl(std::string_view appServer, std::string_view userId,
                              std::string_view password) {
    return Joined({"http://", appServer, "/channelServ/updateV.jsp?userID=", userId, "&password=",
                   password, "&version=", kProgramVersion, "&channelid=", kChannelId});
}

std::string AppServerUrl(std::string_view appServer, std::string_view location) {
    return Joined({"http://", appServer, "/", location});
}

std::string LogoUrl(std::string_view appServer, std::string_view stationId) {
    return Joined({"http://", appServer, "/logo/", stationId, ".gif"});
}

std::string_view AddressForLog(std::string_view url) {
    return url.substr(0, url.find('?'));
}

}  // namespace korvale
