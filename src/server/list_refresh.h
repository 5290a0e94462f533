#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "http_client.h"
#include "status.h"

namespace korvale {

class Session;

inline constexpr std::string_view kAreaHeader = "id|name|name_en|parent";
inline constexpr std::string_view kStationHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area";
inline constexpr std::size_t kAreaColumns = 4;
inline constexpr std::size_t kStationColumns = 11;

enum class RefreshOutcome {
    Skipped,         // not requested: the chain stopped before it, or no location
    Refreshed,       // downloaded and written; the flag is 1
    Unchanged,       // the server has no newer version (304); the flag is 1, the file kept
    DownloadFailed,  // the request failed; the flag is 0, the file untouched
    Malformed,       // an answer that is not this list; the flag is 0, the file untouched
    Cancelled,       // given up while closing; flag and file unchanged
    WriteFailed,     // downloaded (the flag is 1) but the file could not be replaced
};

struct RefreshResult {
    RefreshOutcome outcome = RefreshOutcome::Skipped;
    Status error;  // what failed, for WriteFailed
};

// True when every row of a list answer has `columns` fields. Rows end in LF or
// CR LF; an empty answer has no rows. Fields are split at "|" bytes outside
// GBK double-byte characters (whose second byte may be 0x7C).
[[nodiscard]] bool RowsHaveColumns(std::string_view answer, std::size_t columns);

// The header line, CR LF, then the answer byte for byte.
[[nodiscard]] std::string ListFileText(std::string_view header, std::string_view answer);

// The three refreshes, run in this order on the synchronisation worker. Each
// downloads "http://" + server + "/" + location, sets its ready flag and, on
// success, replaces `file` atomically. The request is conditional on the
// validators kept beside `file`: a 304 keeps the file and counts as a
// successful download; a full answer's validators are kept for next time. The recommended list runs
// only while `AreaListReady` is not 0, the station list only while it and `RecommendListReady` are
// not 0. An empty location skips the refresh.
[[nodiscard]] RefreshResult RefreshAreaList(Session& session, HttpClient& client,
                                            const std::string& server, const std::string& location,
                                            const std::string& file, const GiveUp& giveUp = {});
[[nodiscard]] RefreshResult RefreshRecommendList(Session& session, HttpClient& client,
                                                 const std::string& server,
                                                 const std::string& location,
                                                 const std::string& file,
                                                 const GiveUp& giveUp = {});
[[nodiscard]] RefreshResult RefreshChannelList(Session& session, HttpClient& client,
                                               const std::string& server,
                                               const std::string& location, const std::string& file,
                                               const GiveUp& giveUp = {});

}  // namespace korvale
