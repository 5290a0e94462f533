#include "logo_download.h"

#include "atomic_file.h"
#include "data_files.h"
#include "fetch_text.h"
#include "log.h"
#include "protocol.h"
#include "session.h"

namespace korvale {

LogoDownload DownloadLogo(Session& session, HttpClient& client, const std::string& appServer,
                          const std::string& stationId, const GiveUp& giveUp) {
    // The id becomes part of a file name and a URL: it must not leave the folder.
    if (!IsStationId(stationId)) {
        LogWarning("Logo not requested: \"" + stationId + "\" is no station id");
        return LogoDownload::BadId;
    }
    client.SetReadTimeout(kLogoReadTimeout);
    const auto answer =
        FetchText(session, client, LogoUrl(appServer, stationId), kMaxLogoBytes, giveUp);
    if (answer.status == FetchStatus::Cancelled)
        return LogoDownload::Cancelled;
    // An empty answer is no picture; storing it would only fail to load later.
    if (!answer.Ok() || answer.body.empty()) {
        LogInfo("No logo for station " + stationId);
        return LogoDownload::NotAvailable;
    }
    const Status stored =
        WriteFileAtomically(LogoFilePath(session.DataDir, stationId), answer.body);
    if (!stored) {
        LogWarning("Logo of station " + stationId + " not stored: " + stored.message());
        return LogoDownload::WriteFailed;
    }
    return LogoDownload::Stored;
}

LogoDownloader MakeLogoDownloader(Session& session, HttpClient& client) {
    return [&session, &client](const std::string& appServer, const std::string& stationId,
                               const std::function<bool()>& giveUp) {
        // The worker looks at the cache afterwards; the outcome is not needed.
        (void)DownloadLogo(session, client, appServer, stationId, giveUp);
    };
}

}  // namespace korvale
