#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "http_client.h"

namespace korvale {

class Session;

// The read time-out the client keeps from the first logo request on.
inline constexpr std::chrono::milliseconds kLogoReadTimeout{2000};

enum class LogoDownload {
    Stored,        // the answer is now the station's cached logo
    NotAvailable,  // refused, failed, empty or too large: nothing written
    BadId,         // not a station id: nothing requested, nothing written
    Cancelled,     // given up while closing
    WriteFailed,   // the answer could not be stored
};

// Fetches "/logo/" + id + ".gif" from `appServer` through the shared client
// (taking turns by `HttpBusy`) and stores the answer byte for byte in the
// cache, atomically. Sets the client's read time-out to kLogoReadTimeout first.
[[nodiscard]] LogoDownload DownloadLogo(Session& session, HttpClient& client,
                                        const std::string& appServer, const std::string& stationId,
                                        const GiveUp& giveUp = {});

// DownloadLogo bound to a session and a client, in the shape the logo worker
// takes: (application server, station id, give-up test).
using LogoDownloader =
    std::function<void(const std::string& appServer, const std::string& stationId,
                       const std::function<bool()>& giveUp)>;
[[nodiscard]] LogoDownloader MakeLogoDownloader(Session& session, HttpClient& client);

}  // namespace korvale
