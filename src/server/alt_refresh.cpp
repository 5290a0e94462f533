/*
 * Fetches the alternative list conditionally, checks it and replaces the local file atomically,
 * mapping each failing stage to a RefreshOutcome and a log line. Only a checked body that was
 * written updates the stored validators and sets ListsRefreshed.
 */
#include "alt_refresh.h"

#include <filesystem>

#include "alt_addresses.h"
#include "atomic_file.h"
#include "fetch_text.h"
#include "list_validators.h"
#include "log.h"
#include "protocol.h"
#include "session.h"

namespace korvale {

RefreshResult RefreshAltList(Session& s, HttpClient& client, const std::string& server,
                             const std::string& file, const GiveUp& giveUp) {
    // Log lines name the file without its folder.
    const std::string name = std::filesystem::path(file).filename().string();
    HttpAnswer answer = FetchList(s, client, AppServerUrl(server, kAltListLocation),
                                  LoadValidatorsFor(file), kMaxTextAnswerBytes, giveUp);
    if (answer.status == FetchStatus::Cancelled) {
        LogInfo(name + " refresh cancelled");
        return {RefreshOutcome::Cancelled, {}};
    }
    if (answer.status == FetchStatus::NotModified) {
        LogInfo(name + " unchanged on the server; the file stays as it is");
        return {RefreshOutcome::Unchanged, {}};
    }
    // The list is optional: a server without it keeps the stations playable
    // from their own addresses, so a failure is only logged.
    if (!answer.Ok()) {
        LogInfo(name + " not downloaded; the file stays as it was");
        return {RefreshOutcome::DownloadFailed, {}};
    }
    auto checked = CheckDownloadedAltList(answer.body);
    if (!checked) {
        LogWarning(name + " answer refused (" + checked.message() + "); the file stays as it was");
        return {RefreshOutcome::Malformed, {}};
    }
    // The checked text is written, not the raw body.
    Status written = WriteFileAtomically(file, *checked);
    if (!written) {
        LogError(name + " downloaded but not written: " + written.message());
        return {RefreshOutcome::WriteFailed, std::move(written)};
    }
    // Stored only after a successful write: kept earlier, a failed write could let the next
    // request's 304 keep content that never reached the disk.
    KeepValidatorsFor(file, answer.validators, *checked);
    LogInfo(name + " refreshed (" + std::to_string(checked->size()) + " bytes)");
    // Only this outcome sets the flag; every other one leaves it as it was.
    s.ListsRefreshed = 1;
    return {RefreshOutcome::Refreshed, {}};
}

}  // namespace korvale
