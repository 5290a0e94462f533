/*
 * Keeps the song titles heard, newest first, in memory and in a GBK file. ParseTitleHistory reads
 * the rows as UTF-8. FormatTitleHistory writes them back, cleaning each field so that no row can
 * split or shift. TitleHistory loads the file once when it is built; then each Add puts a title in
 * front under its mutex and rewrites the whole file, and Titles hands out a copy.
 */
#include "title_history.h"

#include <charconv>
#include <optional>

#include "ascii_case.h"
#include "atomic_file.h"
#include "gbk_text.h"
#include "log.h"
#include "station_history.h"
#include "station_id.h"
#include "text_lines.h"

namespace korvale {
namespace {

// A row is the time in digits, then the station between the first two bars, then the title as
// everything after the second bar. The station may be empty but the title may not.
std::optional<HeardTitle> ParseRow(std::string_view line) {
    const auto first = line.find('|');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = line.find('|', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string_view heard = line.substr(0, first);
    std::int64_t seconds = 0;
    if (!IsStationId(heard))  // digits only
        return std::nullopt;
    const auto [end, error] = std::from_chars(heard.data(), heard.data() + heard.size(), seconds);
    const std::string_view title = line.substr(second + 1);
    if (error != std::errc() || end != heard.data() + heard.size() || title.empty())
        return std::nullopt;
    return HeardTitle{std::chrono::sys_seconds{std::chrono::seconds{seconds}},
                      std::string(line.substr(first + 1, second - first - 1)), std::string(title)};
}

// A bar in a station's name would move the title; line ends would split the row.
std::string FieldText(std::string_view text, bool lastField) {
    // Only the title, as the last field, keeps its bars. For "A|B" as a station name the row gets
    // "A/B"; as a title it stays "A|B".
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c == '\r' || c == '\n')
            clean += ' ';
        else if (c == '|' && !lastField)
            clean += '/';
        else
            clean += c;
    }
    return clean;
}

}  // namespace

std::vector<HeardTitle> ParseTitleHistory(std::string_view gbk) {
    std::vector<HeardTitle> titles;
    const std::string utf8 = GbkToUtf8(gbk);
    const auto lines = SplitLines(utf8);
    if (lines.empty() || !EqualIgnoringAsciiCase(lines.front(), kTitleHistoryHeader))
        return titles;
    // No repeats are removed here, and reading stops once kTitleHistoryLimit rows have read.
    for (std::size_t i = 1; i < lines.size() && titles.size() < kTitleHistoryLimit; ++i) {
        if (auto row = ParseRow(lines[i]))
            titles.push_back(std::move(*row));
    }
    return titles;
}

std::string FormatTitleHistory(const std::vector<HeardTitle>& titles) {
    std::string utf8(kTitleHistoryHeader);
    utf8 += "\r\n";
    for (const auto& entry : titles) {
        utf8 += std::to_string(entry.heard.time_since_epoch().count());
        utf8 += '|';
        utf8 += FieldText(entry.station, false);
        utf8 += '|';
        utf8 += FieldText(entry.title, true);
        utf8 += "\r\n";
    }
    // Names and titles can be any text, unlike the station history's digits, so the rows are
    // converted back to GBK.
    return Utf8ToGbk(utf8);
}

TitleHistory::TitleHistory(std::filesystem::path file) : file_(std::move(file)) {
    std::string bytes;
    // A failed read leaves the history empty, and the next Add then replaces the file with the new
    // title alone.
    if (ReadWholeFile(file_, bytes))
        titles_ = ParseTitleHistory(bytes);
}

bool TitleHistory::Add(const std::string& title, const std::string& station,
                       std::chrono::sys_seconds heard) {
    // The lock is held through the file write, so writes from two threads come one after the other
    // and the file ends up matching memory.
    std::lock_guard lock(mutex_);
    if (title.empty())
        return true;
    // Only the newest entry is compared, so a title heard again after another one is added anew.
    if (!titles_.empty() && titles_.front().title == title && titles_.front().station == station)
        return true;
    titles_.insert(titles_.begin(), HeardTitle{heard, station, title});
    if (titles_.size() > kTitleHistoryLimit)
        titles_.resize(kTitleHistoryLimit);
    // The titles stay in memory; the next title tries the file again.
    if (const Status written = WriteFileAtomically(file_, FormatTitleHistory(titles_)); !written) {
        LogWarning("Titles heard not written: " + written.message());
        return false;
    }
    return true;
}

std::vector<HeardTitle> TitleHistory::Titles() const {
    // Returns a copy taken under the lock, so the caller can read it while other threads keep
    // adding.
    std::lock_guard lock(mutex_);
    return titles_;
}

std::string TitleHistoryText(const std::vector<HeardTitle>& titles) {
    std::string text;
    for (const auto& entry : titles) {
        // Nothing is cleaned here, so a line end inside a station's name or a title shows as a
        // line break in the text.
        text += LocalMinuteText(entry.heard);
        text += "  ";
        text += entry.station;
        text += "  ";
        text += entry.title;
        text += '\n';
    }
    return text;
}

}  // namespace korvale
