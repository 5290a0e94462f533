#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter.h"
#include "list_data.h"
#include "status.h"

namespace korvale {

// Told about changes of a table, for an item model over it. Called on the
// thread that changes the table (the user-interface thread).
class TableObserver {
  public:
    virtual ~TableObserver() = default;
    // The visible rows are about to change (open, close, filter, append):
    // every string_view taken from the table dies with this change.
    virtual void RowsAboutToReset() = 0;
    virtual void RowsReset() = 0;
    // The current row moved (First, Next, SetCurrentIndex, FindFirst). Walks
    // call this once per step, so an observer should coalesce.
    virtual void CurrentRowMoved() = 0;
};

// One catalogue list seen as a table: a snapshot of its file taken when it is
// opened, an optional filter, and a current row.
//
// - Open reads the file; the current row is the first visible row.
// - Next past the last visible row sets end-of-data and stays on that row;
//   Eof() is also true when no row is visible. A closed table behaves as an
//   empty one: no rows, end-of-data.
// - The filter (text and on/off) belongs to the table, not to the snapshot: it
//   stays in force across Close and Open.
// - Visible rows are numbered 0..RowCount()-1 in file order; FieldAt gives
//   any of them in constant time, for an item model without copies.
//
// Not thread-safe: use one table from one thread. A thread that needs the
// rows of a list elsewhere reads the file itself with ListData::Load.
class CatalogueTable final {
  public:
    // `fileName`: the list file in the data folder; empty for a table that is
    // only filled with OpenData (the favourites join).
    explicit CatalogueTable(std::string fileName = {});
    CatalogueTable(const CatalogueTable&) = delete;
    CatalogueTable& operator=(const CatalogueTable&) = delete;

    const std::string& FileName() const { return fileName_; }

    // Reads folder/FileName() afresh. On failure the table is closed and the
    // error names the file. A kept filter whose column the new header lacks
    // leaves the table open with no visible row and returns that error.
    [[nodiscard]] Status Open(const std::filesystem::path& folder);
    // Opens on rows made elsewhere; the kept filter applies as with Open.
    [[nodiscard]] Status OpenData(ListData data);
    void Close();
    bool IsOpen() const { return open_; }

    // Cursor.
    void First();
    void Next();
    bool Eof() const;
    std::size_t RowCount() const;

    // Fields of the current row, as written in the file. Errors: no current
    // row (closed or empty table), a position beyond the header, a name the
    // header lacks.
    [[nodiscard]] Result<std::string> FieldByPos(std::size_t column) const;
    [[nodiscard]] Result<std::string> FieldByName(std::string_view column) const;

    // Filter on (the expression replaces the one before) and off. An invalid
    // expression or an unknown column is an error and changes nothing.
    [[nodiscard]] Status SetFilter(std::string_view expression);
    void FilterOff();
    bool Filtered() const { return filtered_; }
    const std::string& FilterText() const { return filterText_; }

    // Moves to the first visible row whose field `column` equals `value`; when
    // none does, ends as a walk would: at end-of-data on the last row.
    bool FindFirst(std::size_t column, std::string_view value);

    // Adds a row at the end of the file and of this snapshot, with `column` set
    // to `value` and every other field empty (the favourites' "append, set id,
    // post"). The file is rewritten whole through a temporary file. The new
    // row becomes the current row when the filter lets it through.
    [[nodiscard]] Status AppendRow(std::string_view column, std::string_view value);

    // For item models and the play list.
    const std::vector<std::string>& ColumnNames() const { return data_.Columns(); }
    std::size_t ColumnCount() const { return data_.ColumnCount(); }
    [[nodiscard]] std::optional<std::size_t> ColumnIndex(std::string_view name) const;
    // Field of visible row `row`; empty when out of range. Valid until the next
    // RowsAboutToReset.
    std::string_view FieldAt(std::size_t row, std::size_t column) const;
    // Visible index of the current row; none when no row is visible.
    std::optional<std::size_t> CurrentIndex() const;
    // Makes visible row `row` current (clearing end-of-data); false when out of range.
    bool SetCurrentIndex(std::size_t row);
    // Several views may show one table; each registers while it shows it.
    void AddObserver(TableObserver* observer);
    void RemoveObserver(TableObserver* observer);

    // Every row of the snapshot, filter or not (for the favourites join).
    const ListData& Data() const { return data_; }
    const ListNotes& Notes() const { return data_.Notes(); }
    std::size_t MemoryBytes() const;

  private:
    Status ApplyFilter(std::string_view expression);
    std::size_t DataRow(std::size_t visibleRow) const;
    void MoveTo(std::size_t row, bool eof);
    void BeginReset();
    void EndReset();
    // Ends a reset with the first row current, or at the end when there is none.
    void EndResetAtFirstRow();

    std::string fileName_;
    std::filesystem::path folder_;
    ListData data_;
    bool open_ = false;

    std::string filterText_;
    bool filtered_ = false;
    // Data rows that pass the filter, only while filtered.
    std::vector<std::uint32_t> visible_;

    std::size_t current_ = 0;
    bool eof_ = true;
    std::vector<TableObserver*> observers_;
};

}  // namespace korvale
