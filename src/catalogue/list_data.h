#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvale {

// What was not as the layout wants while a list was read. Nothing of it stops
// the reading: every row is kept.
struct ListNotes {
    std::size_t shortRows = 0;       // fewer fields than the header: padded with empty fields
    std::size_t longRows = 0;        // more fields than the header: the extra fields are dropped
    std::size_t replacedBytes = 0;   // bytes that are not GBK, shown as U+FFFD
    std::size_t firstShortLine = 0;  // 1-based line numbers, 0 when none
    std::size_t firstLongLine = 0;

    bool Clean() const { return shortRows == 0 && longRows == 0 && replacedBytes == 0; }
    [[nodiscard]] std::string Describe() const;  // empty when clean
};

// A list file read whole: the header's column names and the rows, all in one
// UTF-8 buffer with a small offset table, so that field (row, column) is found
// in constant time without a string per field. Rows are only ever added at
// the end (AppendRow), which may move the buffer.
//
// Reading rules: lines end in LF or CR LF; the first line is the header; every
// other empty line is skipped (an empty line holds no station); fields are
// split at "|" and taken as written (no trimming, no quotes). A row with fewer
// fields than the header gets empty fields, a row with more keeps the first
// ones; both are counted in Notes().
class ListData final {
  public:
    ListData() = default;
    ListData(ListData&&) noexcept = default;
    ListData& operator=(ListData&&) noexcept = default;
    ListData(const ListData&) = delete;
    ListData& operator=(const ListData&) = delete;

    // Reads `file` (GBK) whole. A missing or unreadable file is an error that
    // names the file; an empty file is a list with no columns and no rows.
    [[nodiscard]] static Result<ListData> Load(const std::filesystem::path& file);
    // Parses GBK bytes as they would be read from a file.
    [[nodiscard]] static ListData FromGbk(std::string_view gbk);
    // Parses text that is UTF-8 already.
    [[nodiscard]] static ListData FromUtf8(std::string utf8, std::size_t replacedBytes = 0);

    std::size_t RowCount() const { return rowCount_; }
    std::size_t ColumnCount() const { return columns_.size(); }
    const std::vector<std::string>& Columns() const { return columns_; }
    // Column names compare without regard to the case of ASCII letters.
    [[nodiscard]] std::optional<std::size_t> ColumnIndex(std::string_view name) const;

    // Empty for a row or column out of range. Valid while this object lives.
    std::string_view Field(std::size_t row, std::size_t column) const;

    // Adds one row parsed from `line` (UTF-8, no line end). Every string_view
    // taken before is invalid afterwards.
    void AppendRow(std::string_view line);

    const ListNotes& Notes() const { return notes_; }
    // Heap bytes held: the text buffer and the offset table.
    std::size_t MemoryBytes() const;

  private:
    void Parse();
    void ParseRow(std::size_t begin, std::size_t end, std::size_t lineNumber);

    std::string text_;
    std::vector<std::string> columns_;
    // Per row, ColumnCount() + 1 positions: field j spans [starts[j], starts[j+1] - 1),
    // that is up to the separator (or line end) before the next start.
    std::vector<std::uint32_t> starts_;
    std::size_t rowCount_ = 0;
    ListNotes notes_;
};

}  // namespace korvale
