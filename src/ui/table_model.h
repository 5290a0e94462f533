#pragma once

#include <functional>
#include <string_view>

#include <QAbstractTableModel>

#include "catalogue_table.h"

class QTableView;

namespace korvale {

// An item model over one catalogue table, showing its `name` column. Rows
// are read from the table on demand, so a list of any length costs nothing up
// front. The view's current row and the table's current row are kept one.
// The role by which a row tells that its station could not be reached at its
// last attempt (a bool); its accessible text then says so too.
inline constexpr int kStationUnreachableRole = Qt::UserRole + 1;
// When the row's station was last played, in lists that keep it; else empty.
inline constexpr int kPlayedRole = Qt::UserRole + 2;

class TableModel final : public QAbstractTableModel, private TableObserver {
    Q_OBJECT

  public:
    explicit TableModel(QTableView* view);
    ~TableModel() override;

    // Shows `table` (nullptr: nothing) in the view.
    void SetTable(CatalogueTable* table);
    CatalogueTable* Table() const { return table_; }

    // Which stations failed at their last attempt, by id; empty: none. Only
    // tables of stations (those with an address column) are asked.
    using UnreachableTest = std::function<bool(std::string_view stationId)>;
    void SetUnreachableTest(UnreachableTest test);
    // The answers of the test changed: the rows are drawn and read anew.
    void UnreachableChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    void RowsAboutToReset() override;
    void RowsReset() override;
    void CurrentRowMoved() override;
    void SelectCurrentRow();
    void FindColumns();
    [[nodiscard]] bool RowUnreachable(int row) const;
    void OnViewCurrentChanged(const QModelIndex& current);

    QTableView* view_;
    CatalogueTable* table_ = nullptr;
    std::optional<std::size_t> nameColumn_;
    std::optional<std::size_t> idColumn_;  // only in tables of stations
    std::optional<std::size_t> playedColumn_;
    UnreachableTest unreachable_;
    bool syncPending_ = false;
    bool syncing_ = false;
};

}  // namespace korvale
