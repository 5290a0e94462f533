#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvale {

// The alternative list (kAltListFile): further addresses of stations, GBK,
// the header line "id|url" ended by CR LF, then rows "id|url" ended by LF, any
// number of rows per station in order of preference.
inline constexpr std::string_view kAltListHeader = "id|url";

// Station ids in numeric order (ids are decimal digits: the shorter id is the
// smaller one), so that a written list reads in the order of the station list.
// Lookups take a string_view.
struct StationIdOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

// Station id -> its further addresses (UTF-8), best first, no address twice.
using AltAddresses = std::map<std::string, std::vector<std::string>, StationIdOrder>;

// What was left out while the list was read. None of it stops the reading.
struct AltListNotes {
    bool headerMissing = false;        // no "id|url" first line: nothing was read
    std::size_t skippedRows = 0;       // no "|", an id that is not digits, not a stream address
    std::size_t firstSkippedLine = 0;  // 1-based, 0 when none
    std::size_t repeatedRows = 0;      // an address the station has already
    std::size_t replacedBytes = 0;     // bytes that are not GBK, shown as U+FFFD

    [[nodiscard]] bool Clean() const {
        return !headerMissing && skippedRows == 0 && repeatedRows == 0 && replacedBytes == 0;
    }
    [[nodiscard]] std::string Describe() const;  // empty when clean
};

struct AltList {
    AltAddresses addresses;
    AltListNotes notes;
};

// Parses the list as read from the file. Lines end in LF or CR LF; blank
// lines are skipped. A row is split at its first "|"; the address is taken as
// written. Any text whose first line is not the header (an empty file, a page,
// garbage) gives no addresses and a note, never an error.
[[nodiscard]] AltList ParseAltList(std::string_view gbk);

// Reads `file` whole. Only a file that cannot be read is an error (naming it);
// whatever it holds gives a list, empty at worst.
[[nodiscard]] Result<AltList> LoadAltList(const std::filesystem::path& file);

// The list as it is written: header with CR LF, then every station in id order
// with its addresses in order, one row each ended by LF. An id that is not
// digits or an address that is not a stream address is left out, as it would
// not read back.
[[nodiscard]] std::string FormatAltList(const AltAddresses& addresses);

// Writes FormatAltList whole, through a temporary file and a rename.
[[nodiscard]] Status SaveAltList(const std::filesystem::path& file, const AltAddresses& addresses);

// Checks text downloaded as the alternative list before it replaces the file.
// Refused: an empty answer, binary data (control bytes), an HTML page, and
// text that neither starts with the header nor consists of rows that all
// parse. Returns the bytes to store: the text as downloaded, with the header
// put in front when only the rows came. The error says why it was refused.
[[nodiscard]] Result<std::string> CheckDownloadedAltList(std::string_view gbk);

}  // namespace korvale
