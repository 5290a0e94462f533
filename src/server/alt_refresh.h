#pragma once

#include <string>
#include <string_view>

#include "http_client.h"
#include "list_refresh.h"

namespace korvale {

class Session;

// Where the application server keeps the alternative list; servers that do
// not have it answer 404, which changes nothing.
inline constexpr std::string_view kAltListLocation = "lists/alt.txt";

// The optional fourth download, after the three lists: fetches
// "http://" + server + "/" + kAltListLocation and, when the answer passes
// CheckDownloadedAltList, replaces `file` atomically and sets
// `ListsRefreshed`; asked conditionally like the other lists, a 304 keeps the
// file. Whatever happens, no list flag and no other file (but its
// validators beside it) changes:
// a failed, refused or hanging answer keeps the file as it was.
[[nodiscard]] RefreshResult RefreshAltList(Session& session, HttpClient& client,
                                           const std::string& server, const std::string& file,
                                           const GiveUp& giveUp = {});

}  // namespace korvale
