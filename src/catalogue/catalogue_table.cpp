/*
 * Keeps one list file as a table with a cursor. Open loads the file into data_, and OpenData
 * installs the rows and applies any kept filter again, storing the numbers of the data rows that
 * pass in visible_; DataRow turns a visible position into a data row through visible_. Each change
 * of the rows sits between BeginReset and EndReset (or EndResetAtFirstRow), so observers drop
 * their string_views before data_ or visible_ change. Cursor moves go through MoveTo. AppendRow
 * writes the file first and changes the snapshot only once that write succeeds.
 */
#include "catalogue_table.h"

#include <algorithm>
#include <utility>

#include "ascii_case.h"
#include "catalogue_files.h"
#include "gbk_text.h"
#include "station_id.h"

namespace korvale {

CatalogueTable::CatalogueTable(std::string fileName) : fileName_(std::move(fileName)) {}

Status CatalogueTable::Open(const std::filesystem::path& folder) {
    // A table filled only through OpenData cannot be read from disk; it is left exactly as it was.
    if (fileName_.empty())
        return Status::Error("this table has no file of its own");
    auto data = ListData::Load(folder / fileName_);
    if (!data) {
        // A failed load closes the table so it shows no old rows; folder_ keeps the folder of the
        // last load that worked.
        Close();
        return data.status();
    }
    // Set only after a load that worked; AppendRow writes into this folder.
    folder_ = folder;
    return OpenData(std::move(data).value());
}

Status CatalogueTable::OpenData(ListData data) {
    BeginReset();
    data_ = std::move(data);
    open_ = true;
    Status status;
    // The filter outlives Close, so it is checked again against the new header here.
    if (filtered_) {
        status = ApplyFilter(filterText_);
        if (!status) {
            // The kept filter cannot be applied to this header: nothing passes.
            visible_.clear();
        }
    }
    // The cursor goes back to the first visible row, or to end-of-data when none passes.
    EndResetAtFirstRow();
    return status;
}

void CatalogueTable::Close() {
    BeginReset();
    data_ = ListData();
    open_ = false;
    visible_.clear();
    // Frees the capacity, which MemoryBytes counts.
    visible_.shrink_to_fit();
    current_ = 0;
    eof_ = true;
    EndReset();
}

void CatalogueTable::First() {
    MoveTo(0, RowCount() == 0);
}

void CatalogueTable::Next() {
    const std::size_t count = RowCount();
    if (count == 0) {
        MoveTo(0, true);
    } else if (current_ + 1 < count) {
        MoveTo(current_ + 1, false);
    } else {
        MoveTo(count - 1, true);
    }
}

bool CatalogueTable::Eof() const {
    // True with no visible rows whatever eof_ holds, for example after an append the filter hid.
    return eof_ || RowCount() == 0;
}

std::size_t CatalogueTable::RowCount() const {
    if (!open_)
        return 0;
    return filtered_ ? visible_.size() : data_.RowCount();
}

Result<std::string> CatalogueTable::FieldByPos(std::size_t column) const {
    if (RowCount() == 0) {
        return Result<std::string>::Error(fileName_ + ": no current row");
    }
    // The position is checked against the header before data_.Field is reached.
    if (column >= data_.ColumnCount()) {
        return Result<std::string>::Error(fileName_ + ": no field at position " +
                                          std::to_string(column));
    }
    return std::string(data_.Field(DataRow(current_), column));
}

Result<std::string> CatalogueTable::FieldByName(std::string_view column) const {
    const auto index = ColumnIndex(column);
    if (!index) {
        return Result<std::string>::Error(fileName_ + ": no column named \"" + std::string(column) +
                                          "\"");
    }
    return FieldByPos(*index);
}

Status CatalogueTable::SetFilter(std::string_view expression) {
    // Checked first against the current header, so that a bad expression
    // changes nothing.
    auto filter = Filter::Parse(expression);
    if (!filter)
        return filter.status();
    // A closed table cannot check the column here; the next Open checks it through ApplyFilter.
    if (open_ && !data_.ColumnIndex(filter->column())) {
        return Status::Error(fileName_ + ": no column named \"" + filter->column() + "\"");
    }
    BeginReset();
    filterText_ = std::string(expression);
    filtered_ = true;
    Status status = ApplyFilter(filterText_);
    EndResetAtFirstRow();
    return status;
}

void CatalogueTable::FilterOff() {
    BeginReset();
    filtered_ = false;
    visible_.clear();
    visible_.shrink_to_fit();
    EndResetAtFirstRow();
}

Status CatalogueTable::ApplyFilter(std::string_view expression) {
    // Cleared first, so every failure below leaves no row passing.
    visible_.clear();
    if (!open_)
        return {};
    auto filter = Filter::Parse(expression);
    if (!filter)
        return filter.status();
    const auto column = data_.ColumnIndex(filter->column());
    if (!column) {
        return Status::Error(fileName_ + ": no column named \"" + filter->column() + "\"");
    }
    for (std::size_t row = 0; row < data_.RowCount(); ++row) {
        if (filter->Matches(data_.Field(row, *column))) {
            visible_.push_back(static_cast<std::uint32_t>(row));
        }
    }
    return {};
}

bool CatalogueTable::FindFirst(std::size_t column, std::string_view value) {
    const std::size_t count = RowCount();
    for (std::size_t row = 0; row < count; ++row) {
        if (FieldAt(row, column) == value) {
            MoveTo(row, false);
            return true;
        }
    }
    // No match ends as Next would: on the last visible row at end-of-data, or at row 0 when
    // nothing is visible.
    MoveTo(count == 0 ? 0 : count - 1, true);
    return false;
}

Status CatalogueTable::AppendRow(std::string_view column, std::string_view value) {
    if (!open_ || fileName_.empty()) {
        return Status::Error(fileName_ + ": the table is not open");
    }
    const auto index = data_.ColumnIndex(column);
    if (!index) {
        return Status::Error(fileName_ + ": no column named \"" + std::string(column) + "\"");
    }
    if (value.empty())
        return Status::Error(fileName_ + ": an empty value is not a row");
    // Either character would split the row once it is written.
    if (value.find_first_of("|\r\n") != std::string_view::npos) {
        return Status::Error(fileName_ + ": a field cannot hold \"|\" or a line end");
    }
    // A favourite that is not a station id would never show and never play.
    if (fileName_ == kFavouritesFile && EqualIgnoringAsciiCase(column, "id") &&
        !IsStationId(value)) {
        return Status::Error(fileName_ + ": \"" + std::string(value) + "\" is not a station id");
    }
    // Joins ColumnCount fields with '|' and puts the value only at index; with 3 columns, index 0
    // and "123", the line is "123||".
    std::string line;
    for (std::size_t i = 0; i < data_.ColumnCount(); ++i) {
        if (i > 0)
            line += '|';
        if (i == *index)
            line.append(value);
    }
    // On a failed write, the snapshot, the cursor and the observers are left untouched.
    auto written = AppendListLine(folder_ / fileName_, Utf8ToGbk(line));
    if (!written)
        return written;

    BeginReset();
    // The snapshot keeps the UTF-8 line; only the file gets GBK.
    data_.AppendRow(line);
    const std::size_t row = data_.RowCount() - 1;
    bool shown = !filtered_;
    if (filtered_) {
        // Only the new row is tested. It is the last data row, so pushing it onto the end keeps
        // visible_ in file order.
        auto filter = Filter::Parse(filterText_);
        const auto filterColumn = filter ? data_.ColumnIndex(filter->column()) : std::nullopt;
        if (filterColumn && filter->Matches(data_.Field(row, *filterColumn))) {
            visible_.push_back(static_cast<std::uint32_t>(row));
            shown = true;
        }
    }
    // A row the filter hides leaves the cursor where it was.
    if (shown) {
        current_ = RowCount() - 1;
        eof_ = false;
    }
    EndReset();
    return {};
}

std::optional<std::size_t> CatalogueTable::ColumnIndex(std::string_view name) const {
    return data_.ColumnIndex(name);
}

std::string_view CatalogueTable::FieldAt(std::size_t row, std::size_t column) const {
    if (row >= RowCount())
        return {};
    return data_.Field(DataRow(row), column);
}

std::optional<std::size_t> CatalogueTable::CurrentIndex() const {
    if (RowCount() == 0)
        return std::nullopt;
    return current_;
}

bool CatalogueTable::SetCurrentIndex(std::size_t row) {
    if (row >= RowCount())
        return false;
    MoveTo(row, false);
    return true;
}

std::size_t CatalogueTable::MemoryBytes() const {
    // Counts the reserved capacity of visible_, not its size.
    return data_.MemoryBytes() + visible_.capacity() * sizeof(std::uint32_t);
}

std::size_t CatalogueTable::DataRow(std::size_t visibleRow) const {
    // Unchecked: visibleRow must be below RowCount().
    return filtered_ ? visible_[visibleRow] : visibleRow;
}

void CatalogueTable::MoveTo(std::size_t row, bool eof) {
    // Observers hear only real changes, so calling First twice notifies once.
    const bool moved = row != current_ || eof != eof_;
    current_ = row;
    eof_ = eof;
    if (moved)
        for (TableObserver* observer : observers_)
            observer->CurrentRowMoved();
}

void CatalogueTable::BeginReset() {
    for (TableObserver* observer : observers_)
        observer->RowsAboutToReset();
}

void CatalogueTable::EndReset() {
    for (TableObserver* observer : observers_)
        observer->RowsReset();
}

void CatalogueTable::EndResetAtFirstRow() {
    current_ = 0;
    eof_ = RowCount() == 0;
    EndReset();
}

}  // namespace korvale

namespace korvale {

void CatalogueTable::AddObserver(TableObserver* observer) {
    // A pointer already in the list is not added again, so each observer hears each event once.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void CatalogueTable::RemoveObserver(TableObserver* observer) {
    // Removes every copy of the pointer; one that was never added changes nothing.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace korvale
