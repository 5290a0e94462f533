#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "list_data.h"
#include "status.h"

namespace korvale {

// The stations played recently (kStationHistoryFile), newest first: GBK, the
// header line then one row per station, every line ended by CR LF. Times are
// whole seconds since 1970 (UTC).
inline constexpr std::string_view kStationHistoryHeader = "id|played";
inline constexpr std::size_t kStationHistoryLimit = 100;

struct PlayedStation {
    std::string id;
    std::chrono::sys_seconds played{};
    friend bool operator==(const PlayedStation&, const PlayedStation&) = default;
};

// Parses the file's bytes. Rows that do not read (an id or a time that is not
// digits) are skipped, a station given twice keeps its first (newest) row, and
// no more than kStationHistoryLimit rows are kept. Text without the header
// gives no rows.
[[nodiscard]] std::vector<PlayedStation> ParseStationHistory(std::string_view gbk);
[[nodiscard]] std::string FormatStationHistory(const std::vector<PlayedStation>& history);

// Puts `id` first with time `when`, dropping its older row and the rows past
// kStationHistoryLimit.
void RecordPlayed(std::vector<PlayedStation>& history, const std::string& id,
                  std::chrono::sys_seconds when);

// A missing or unreadable file is an empty history.
[[nodiscard]] std::vector<PlayedStation> LoadStationHistory(const std::filesystem::path& file);
// Written whole through a temporary file.
[[nodiscard]] Status SaveStationHistory(const std::filesystem::path& file,
                                        const std::vector<PlayedStation>& history);
// Reads the history, records `id` and writes it back.
[[nodiscard]] Status RecordPlayedInFile(const std::filesystem::path& file, const std::string& id,
                                        std::chrono::sys_seconds when);

// The list of recent stations as a table: the columns of the favourites join
// (id, name, user_num, name_en, url) and `played`, the local time of the last
// start as "MM-DD hh:mm". One row per history entry whose id is a station of
// `stations`, newest first. An error when a needed column is missing.
[[nodiscard]] Result<ListData> JoinStationHistory(const std::vector<PlayedStation>& history,
                                                  const ListData& stations);

// "MM-DD hh:mm" in the local time zone.
[[nodiscard]] std::string LocalMinuteText(std::chrono::sys_seconds when);

}  // namespace korvale
