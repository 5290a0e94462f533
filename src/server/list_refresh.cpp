/*
 * Refreshes the three lists from the app server as a chain, each step gated on the ready flags the
 * earlier steps left in the session. A step sends a conditional request with the validators kept
 * beside its file and checks that every row of a full answer has the list's column count. It then
 * puts the header line in front, replaces the file atomically and stores the new validators
 * against the bytes written. The step that ends a refresh decides its outcome, its log line and
 * its flag.
 */
#include "list_refresh.h"

#include <filesystem>

#include "atomic_file.h"
#include "fetch_text.h"
#include "list_validators.h"
#include "log.h"
#include "protocol.h"
#include "session.h"

namespace korvale {
namespace {

bool IsGbkLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool RowHasColumns(std::string_view row, std::size_t columns) {
    if (!row.empty() && row.back() == '\r')
        row.remove_suffix(1);
    // The field count is the number of '|' bytes plus one, so "1|a|b|0" gives 4, and an empty row
    // is one field that passes only a one-column list.
    std::size_t fields = 1;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto byte = static_cast<unsigned char>(row[i]);
        // A lead byte that is the row's last byte has no trail and is read alone; otherwise the
        // next byte is skipped, so a trail byte of 0x7C never splits a field.
        if (IsGbkLeadByte(byte) && i + 1 < row.size()) {
            ++i;  // the trail byte belongs to the character
        } else if (byte == '|') {
            ++fields;
        }
    }
    return fields == columns;
}

// What tells the lists apart: the header line written above the answer, the column count every row
// must have, and which of the session's ready flags the outcome sets.
struct ListKind {
    std::string_view header;
    std::size_t columns;
    Flag Session::*flag;
};

RefreshResult Refresh(Session& s, HttpClient& client, const ListKind& kind,
                      const std::string& server, const std::string& location,
                      const std::string& file, const GiveUp& giveUp) {
    const std::string name = std::filesystem::path(file).filename().string();
    // No location means the configuration did not name this list: asking the
    // server's root instead would write whatever page it serves as the list.
    if (location.empty()) {
        LogWarning(name + " not refreshed: the configuration names no location for it");
        return {};
    }

    HttpAnswer answer = FetchList(s, client, AppServerUrl(server, location),
                                  LoadValidatorsFor(file), kMaxTextAnswerBytes, giveUp);
    // Cancelled returns before the flag is touched, so closing leaves the chain's flags as they
    // were.
    if (answer.status == FetchStatus::Cancelled) {
        LogInfo(name + " refresh cancelled");
        return {RefreshOutcome::Cancelled, {}};
    }
    Flag& flag = s.*kind.flag;
    if (answer.status == FetchStatus::NotModified) {
        // A 304 counts as ready because the file on disk is the version the server has.
        flag = 1;
        LogInfo(name + " unchanged on the server; the file stays as it is");
        return {RefreshOutcome::Unchanged, {}};
    }
    if (!answer.Ok()) {
        flag = 0;
        LogWarning(name + " not downloaded; the file stays as it was");
        return {RefreshOutcome::DownloadFailed, {}};
    }
    // An error page served with status 200 must never replace the catalogue.
    if (!RowsHaveColumns(answer.body, kind.columns)) {
        flag = 0;
        LogWarning(name + " answer is no list of " + std::to_string(kind.columns) +
                   " columns; the file stays as it was");
        return {RefreshOutcome::Malformed, {}};
    }
    // The flag is set before the write, so a WriteFailed still lets the later lists run.
    flag = 1;
    const std::string text = ListFileText(kind.header, answer.body);
    Status written = WriteFileAtomically(file, text);
    if (!written) {
        LogError(name + " downloaded but not written: " + written.message());
        return {RefreshOutcome::WriteFailed, std::move(written)};
    }
    // Validators are stored against the written text, header included, because that is what
    // LoadValidatorsFor reads back next time.
    KeepValidatorsFor(file, answer.validators, text);
    LogInfo(name + " refreshed (" + std::to_string(answer.body.size()) + " bytes)");
    // Set only when a file was actually replaced, never by a 304.
    s.ListsRefreshed = 1;
    return {RefreshOutcome::Refreshed, {}};
}

// Returns Skipped and leaves this list's own flag untouched.
RefreshResult SkippedAfterAFailure(const std::string& file) {
    LogWarning(std::filesystem::path(file).filename().string() +
               " not refreshed: an earlier list failed");
    return {};
}

}  // namespace

bool RowsHaveColumns(std::string_view answer, std::size_t columns) {
    std::size_t begin = 0;
    // A final LF ends the loop without adding an empty row, but a blank line inside the answer is
    // a one-field row and fails any list with more columns.
    while (begin < answer.size()) {
        auto lf = answer.find('\n', begin);
        if (lf == std::string_view::npos)
            lf = answer.size();
        if (!RowHasColumns(answer.substr(begin, lf - begin), columns))
            return false;
        begin = lf + 1;
    }
    return true;
}

std::string ListFileText(std::string_view header, std::string_view answer) {
    std::string text;
    // The 2 is the CR LF between the header and the answer.
    text.reserve(header.size() + 2 + answer.size());
    text.append(header).append("\r\n").append(answer);
    return text;
}

RefreshResult RefreshAreaList(Session& s, HttpClient& client, const std::string& server,
                              const std::string& location, const std::string& file,
                              const GiveUp& giveUp) {
    return Refresh(s, client, {kAreaHeader, kAreaColumns, &Session::AreaListReady}, server,
                   location, file, giveUp);
}

RefreshResult RefreshRecommendList(Session& s, HttpClient& client, const std::string& server,
                                   const std::string& location, const std::string& file,
                                   const GiveUp& giveUp) {
    if (s.AreaListReady.load() == 0)
        return SkippedAfterAFailure(file);
    return Refresh(s, client, {kStationHeader, kStationColumns, &Session::RecommendListReady},
                   server, location, file, giveUp);
}

RefreshResult RefreshChannelList(Session& s, HttpClient& client, const std::string& server,
                                 const std::string& location, const std::string& file,
                                 const GiveUp& giveUp) {
    if (s.AreaListReady.load() == 0 || s.RecommendListReady.load() == 0)
        return SkippedAfterAFailure(file);
    return Refresh(s, client, {kStationHeader, kStationColumns, &Session::ChannelListReady}, server,
                   location, file, giveUp);
}

}  // namespace korvale
