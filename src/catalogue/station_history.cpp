/*
 * Keeps the recently played stations, newest first, each id once and never more than
 * kStationHistoryLimit of them. ParseStationHistory turns the file's GBK bytes into entries,
 * RecordPlayed moves a station to the front, and FormatStationHistory writes the rows back.
 * LoadStationHistory, SaveStationHistory and RecordPlayedInFile run that read, change and write
 * against the file itself. JoinStationHistory matches the entries to a station list's rows to
 * build a table, and its local "MM-DD hh:mm" time comes from LocalMinuteText, which the title
 * history uses too.
 */
#include "station_history.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "ascii_case.h"
#include "atomic_file.h"
#include "gbk_text.h"
#include "station_id.h"
#include "text_lines.h"

namespace korvale {
namespace {

// Splits the row at its first bar into the id and the played time, and both must be digits only,
// so a row with a second bar fails because its time then holds a bar.
std::optional<PlayedStation> ParseRow(std::string_view line) {
    const auto bar = line.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    const std::string_view id = line.substr(0, bar);
    const std::string_view played = line.substr(bar + 1);
    std::int64_t seconds = 0;
    // IsStationId refuses an empty or signed time, so from_chars only ever sees plain digits.
    if (!IsStationId(id) || !IsStationId(played))  // digits only
        return std::nullopt;
    const auto [end, error] =
        std::from_chars(played.data(), played.data() + played.size(), seconds);
    // A time too long for 64 bits, such as twenty nines, gives result_out_of_range and the row is
    // skipped.
    if (error != std::errc() || end != played.data() + played.size())
        return std::nullopt;
    return PlayedStation{std::string(id), std::chrono::sys_seconds{std::chrono::seconds{seconds}}};
}

}  // namespace

std::vector<PlayedStation> ParseStationHistory(std::string_view gbk) {
    std::vector<PlayedStation> history;
    const std::string utf8 = GbkToUtf8(gbk);
    const auto lines = SplitLines(utf8);
    if (lines.empty() || !EqualIgnoringAsciiCase(lines.front(), kStationHistoryHeader))
        return history;
    std::unordered_set<std::string> seen;
    // The limit counts kept rows, so skipped and repeated rows do not use it up.
    for (std::size_t i = 1; i < lines.size() && history.size() < kStationHistoryLimit; ++i) {
        auto row = ParseRow(lines[i]);
        // The file is newest first, so an id's first row is its latest play and its later rows are
        // dropped.
        if (row && seen.insert(row->id).second)
            history.push_back(std::move(*row));
    }
    return history;
}

std::string FormatStationHistory(const std::vector<PlayedStation>& history) {
    std::string text(kStationHistoryHeader);
    text += "\r\n";
    for (const auto& entry : history) {
        text += entry.id;
        text += '|';
        text += std::to_string(entry.played.time_since_epoch().count());
        text += "\r\n";
    }
    // Ids and numbers are ASCII: the text is GBK as it stands.
    return text;
}

void RecordPlayed(std::vector<PlayedStation>& history, const std::string& id,
                  std::chrono::sys_seconds when) {
    // Erasing first keeps the id once. With 100 entries that hold the id, the erase leaves 99 and
    // the insert brings back 100. Without the id, the insert makes 101 and the resize drops the
    // oldest.
    std::erase_if(history, [&](const PlayedStation& entry) { return entry.id == id; });
    history.insert(history.begin(), PlayedStation{id, when});
    if (history.size() > kStationHistoryLimit)
        history.resize(kStationHistoryLimit);
}

std::vector<PlayedStation> LoadStationHistory(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes))
        return {};
    return ParseStationHistory(bytes);
}

Status SaveStationHistory(const std::filesystem::path& file,
                          const std::vector<PlayedStation>& history) {
    return WriteFileAtomically(file, FormatStationHistory(history));
}

Status RecordPlayedInFile(const std::filesystem::path& file, const std::string& id,
                          std::chrono::sys_seconds when) {
    // A missing or unreadable file loads as empty, so the file written back then holds this
    // station alone.
    auto history = LoadStationHistory(file);
    RecordPlayed(history, id, when);
    return SaveStationHistory(file, history);
}

Result<ListData> JoinStationHistory(const std::vector<PlayedStation>& history,
                                    const ListData& stations) {
    constexpr std::array<std::string_view, 5> kColumns = {"id", "name", "user_num", "name_en",
                                                          "url"};
    // column[i] is the position in `stations` of kColumns[i], and column[0] is the id column used
    // for the lookup.
    std::array<std::size_t, kColumns.size()> column{};
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const auto index = stations.ColumnIndex(kColumns[i]);
        if (!index) {
            return Result<ListData>::Error("the station list has no column named \"" +
                                           std::string(kColumns[i]) + "\"");
        }
        column[i] = *index;
    }
    // The first row of each id, as the play control finds a station.
    std::unordered_map<std::string_view, std::size_t> rowOf;
    // The keys are views into the fields of `stations`, so the map is only good while `stations`
    // lives, which holds for this call.
    for (std::size_t row = 0; row < stations.RowCount(); ++row)
        rowOf.try_emplace(stations.Field(row, column[0]), row);

    std::string text = "id|name|user_num|name_en|url|played\n";
    for (const auto& entry : history) {
        const auto found = rowOf.find(entry.id);
        // Entries whose station is no longer in the list are left out, so the table can have fewer
        // rows than the history.
        if (found == rowOf.end())
            continue;
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            text.append(stations.Field(found->second, column[i]));
            text += '|';
        }
        text += LocalMinuteText(entry.played);
        text += '\n';
    }
    return ListData::FromUtf8(std::move(text));
}

std::string LocalMinuteText(std::chrono::sys_seconds when) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // A time the C library cannot convert gives an empty string, which then shows as an empty
    // time.
    if (!localtime_r(&time, &local))
        return {};
    std::array<char, 32> text{};
    // The format gives eleven characters, well within the 32, and strftime counts them without the
    // terminating null.
    const std::size_t n = std::strftime(text.data(), text.size(), "%m-%d %H:%M", &local);
    return std::string(text.data(), n);
}

}  // namespace korvale
