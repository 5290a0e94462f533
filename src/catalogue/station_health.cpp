/*
 * Parses and formats the station health file: a header line, then per station an id, last success
 * and last failure in seconds since the epoch, a count of failures in a row and the address that
 * last worked, separated by bars and stored in GBK. ParseHealthList keeps every row it can read
 * and marks the list damaged for anything it passed over, while FormatHealthList skips ids and
 * addresses the parser would reject.
 */
#include "station_health.h"

#include <array>
#include <charconv>
#include <optional>

#include "ascii_case.h"
#include "gbk_text.h"
#include "station_id.h"
#include "stream_url.h"
#include "text_lines.h"

namespace korvale {
namespace {

constexpr std::size_t kNumberFields = 4;  // id and the three numbers before the address

template <class Number>
bool ReadNumber(std::string_view text, Number& value) {
    if (!IsStationId(text))  // digits only: no sign, no blanks
        return false;
    // A value too large for Number makes from_chars report an error, so it is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The address is the rest of the row after the fourth bar, so a bar inside it
// does not shift the fields.
std::optional<std::pair<std::string, StationHealth>> ParseRow(std::string_view line) {
    // With four leading fields, 42|100|50|0| gives id 42, success 100, failure 50, no failures in
    // a row and an empty address.
    std::array<std::string_view, kNumberFields> fields;
    for (auto& field : fields) {
        const auto bar = line.find('|');
        if (bar == std::string_view::npos)
            return std::nullopt;
        field = line.substr(0, bar);
        line.remove_prefix(bar + 1);
    }
    std::int64_t success = 0;
    std::int64_t failure = 0;
    StationHealth health;
    if (!IsStationId(fields[0]) || !ReadNumber(fields[1], success) ||
        !ReadNumber(fields[2], failure) || !ReadNumber(fields[3], health.failuresInRow))
        return std::nullopt;
    // An empty address is allowed; anything else must be a stream address.
    if (!line.empty() && !IsStreamUrl(line))
        return std::nullopt;
    health.lastSuccess = std::chrono::sys_seconds{std::chrono::seconds{success}};
    health.lastFailure = std::chrono::sys_seconds{std::chrono::seconds{failure}};
    health.addressThatWorked = std::string(line);
    return std::pair{std::string(fields[0]), std::move(health)};
}

}  // namespace

HealthList ParseHealthList(std::string_view gbk) {
    HealthList list;
    std::string utf8;
    // Bytes that are not GBK mark the list damaged, but parsing goes on.
    if (AppendGbkAsUtf8(gbk, utf8) > 0)
        list.damaged = true;
    const auto lines = SplitLines(utf8);
    // Without the expected header no row is read, and the list comes back empty and damaged.
    if (lines.empty() || !EqualIgnoringAsciiCase(lines.front(), kHealthListHeader)) {
        list.damaged = true;
        return list;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        auto row = ParseRow(lines[i]);
        if (!row) {
            list.damaged = true;
            continue;
        }
        // A repeated id keeps its later row and marks the list damaged.
        auto [it, added] = list.records.insert_or_assign(std::move(row->first), row->second);
        if (!added)
            list.damaged = true;
    }
    return list;
}

std::string FormatHealthList(const HealthRecords& records) {
    std::string utf8(kHealthListHeader);
    utf8 += "\r\n";
    for (const auto& [id, health] : records) {
        // Ids the parser would refuse are left out instead of being written.
        if (!IsStationId(id))
            continue;
        // An address that is not a stream address is written empty, so the row still reads back.
        const bool urlReadsBack =
            health.addressThatWorked.empty() || IsStreamUrl(health.addressThatWorked);
        utf8.append(id)
            .append("|")
            .append(std::to_string(health.lastSuccess.time_since_epoch().count()))
            .append("|")
            .append(std::to_string(health.lastFailure.time_since_epoch().count()))
            .append("|")
            .append(std::to_string(health.failuresInRow))
            .append("|")
            .append(urlReadsBack ? health.addressThatWorked : std::string())
            .append("\r\n");
    }
    return Utf8ToGbk(utf8);
}

}  // namespace korvale
