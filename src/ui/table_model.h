#pragma once

#include <QAbstractTableModel>

#include "catalogue_table.h"

class QTableView;

namespace korvale {

// An item model over one catalogue table, showing its `name` column. Rows
// are read from the table on demand, so a list of any length costs nothing up
// front. The view's current row and the table's current row are kept one.
class TableModel final : public QAbstractTableModel, private TableObserver {
    Q_OBJECT

  public:
    explicit TableModel(QTableView* view);
    ~TableModel() override;

    // Shows `table` (nullptr: nothing) in the view.
    void SetTable(CatalogueTable* table);
    CatalogueTable* Table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    void RowsAboutToReset() override;
    void RowsReset() override;
    void CurrentRowMoved() override;
    void SelectCurrentRow();
    void OnViewCurrentChanged(const QModelIndex& current);

    QTableView* view_;
    CatalogueTable* table_ = nullptr;
    std::optional<std::size_t> nameColumn_;
    bool syncPending_ = false;
    bool syncing_ = false;
};

}  // namespace korvale
