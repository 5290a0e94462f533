/*
 * Reads, writes and checks the GBK alternative-address list. Parsing converts the bytes to UTF-8
 * and requires the header line. It then splits each non-blank row at its first bar, keeps rows
 * whose id and address pass their checks, and counts whatever it leaves out in the notes. Writing
 * goes the other way, in station-id order, and converts back to GBK. Downloaded text is screened
 * for emptiness, control bytes and markup before it may replace the file.
 */
#include "alt_addresses.h"

#include <algorithm>
#include <optional>

#include "ascii_case.h"
#include "atomic_file.h"
#include "gbk_text.h"
#include "html_text.h"
#include "notes_text.h"
#include "station_id.h"
#include "stream_url.h"
#include "text_lines.h"

namespace korvale {
namespace {

struct AltRow {
    std::string_view id;
    std::string_view url;
};

// A row is split at its first bar: an id never holds one, so a bar after it
// belongs to the address.
std::optional<AltRow> ParseRow(std::string_view line) {
    const auto bar = line.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    AltRow row{line.substr(0, bar), line.substr(bar + 1)};
    // A bad id or a bad address drops the whole row.
    if (!IsStationId(row.id) || !IsStreamUrl(row.url))
        return std::nullopt;
    return row;
}

bool IsHeader(std::string_view line) {
    // Only letter case is ignored: the line must match the header in length and in every other
    // byte.
    return EqualIgnoringAsciiCase(line, kAltListHeader);
}

bool HasControlBytes(std::string_view bytes) {
    return std::ranges::any_of(bytes, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab, CR and LF pass; every other byte below 0x20, and DEL, count as binary. Bytes above
        // 0x7F pass, since GBK needs them.
        return (byte < 0x20 && c != '\r' && c != '\n' && c != '\t') || byte == 0x7F;
    });
}

// Error pages without the usual tags still start with markup ("<?xml", "<error>").
bool LooksLikeMarkup(std::string_view bytes) {
    const auto first = bytes.find_first_not_of(" \t\r\n");
    // Leading whitespace is skipped before looking for the opening '<'.
    return (first != std::string_view::npos && bytes[first] == '<') || ContainsHtmlTags(bytes);
}

}  // namespace

std::string AltListNotes::Describe() const {
    std::string text;
    auto add = [&text](const std::string& part) { AppendNote(text, part); };
    if (headerMissing)
        add("no \"id|url\" header, nothing read");
    if (skippedRows > 0) {
        add(std::to_string(skippedRows) + " row(s) not \"id|address\", skipped (first at line " +
            std::to_string(firstSkippedLine) + ")");
    }
    if (repeatedRows > 0)
        add(std::to_string(repeatedRows) + " address(es) given twice for a station, dropped");
    if (replacedBytes > 0)
        add(std::to_string(replacedBytes) + " byte sequence(s) not GBK, replaced");
    return text;
}

AltList ParseAltList(std::string_view gbk) {
    AltList list;
    std::string utf8;
    // The text is converted first so that the header and rows are matched in UTF-8. The return
    // value counts the byte sequences that could not be read.
    list.notes.replacedBytes = AppendGbkAsUtf8(gbk, utf8);
    const auto lines = SplitLines(utf8);
    if (lines.empty() || !IsHeader(lines.front())) {
        list.notes.headerMissing = true;
        return list;
    }
    // Starts at 1 to skip the header.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const auto row = ParseRow(lines[i]);
        if (!row) {
            if (list.notes.skippedRows++ == 0)
                list.notes.firstSkippedLine = i + 1;
            continue;
        }
        // Duplicates are judged per station by exact bytes; the first occurrence keeps its place.
        auto& urls = list.addresses[std::string(row->id)];
        if (std::ranges::find(urls, row->url) != urls.end()) {
            ++list.notes.repeatedRows;
            continue;
        }
        urls.emplace_back(row->url);
    }
    return list;
}

Result<AltList> LoadAltList(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes))
        return Result<AltList>::Error("cannot read " + file.string());
    return ParseAltList(bytes);
}

std::string FormatAltList(const AltAddresses& addresses) {
    std::string utf8(kAltListHeader);
    utf8 += "\r\n";
    // The map's comparator gives numeric id order, so "9" comes before "10".
    for (const auto& [id, urls] : addresses) {
        if (!IsStationId(id))
            continue;
        for (const auto& url : urls) {
            if (!IsStreamUrl(url))
                continue;
            utf8.append(id).append("|").append(url).append("\n");
        }
    }
    return Utf8ToGbk(utf8);
}

Status SaveAltList(const std::filesystem::path& file, const AltAddresses& addresses) {
    return WriteFileAtomically(file, FormatAltList(addresses));
}

Result<std::string> CheckDownloadedAltList(std::string_view gbk) {
    using Answer = Result<std::string>;
    // Text that holds only whitespace also counts as empty.
    if (gbk.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Answer::Error("empty answer");
    if (HasControlBytes(gbk))
        return Answer::Error("binary data, not a list");
    if (LooksLikeMarkup(gbk))
        return Answer::Error("an HTML page, not a list");

    std::string utf8;
    // The count of replaced bytes is ignored here, so text with unreadable bytes can still pass.
    AppendGbkAsUtf8(gbk, utf8);
    const auto lines = SplitLines(utf8);
    // Text that starts with the header is kept byte for byte; its rows are not checked here.
    if (IsHeader(lines.front()))
        return std::string(gbk);
    // Without a header, every non-blank line must parse as a row. The first bad line refuses the
    // whole text and is reported counting from 1.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        if (!ParseRow(lines[i])) {
            return Answer::Error("no \"id|url\" header and line " + std::to_string(i + 1) +
                                 " is not a row");
        }
    }
    // Only rows came: they are stored under the header, so the file reads back.
    std::string stored(kAltListHeader);
    stored += "\r\n";
    stored.append(gbk);
    // Adds a final LF when it is missing, so the stored text ends like a written list.
    if (stored.back() != '\n')
        stored += '\n';
    return stored;
}

}  // namespace korvale
