#include "table_model.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace korvale {

TableModel::TableModel(QTableView* view) : QAbstractTableModel(view), view_(view) {
    view_->setModel(this);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnViewCurrentChanged(current); });
}

TableModel::~TableModel() {
    if (table_)
        table_->RemoveObserver(this);
}

void TableModel::SetTable(CatalogueTable* table) {
    if (table == table_)
        return;
    beginResetModel();
    if (table_)
        table_->RemoveObserver(this);
    table_ = table;
    if (table_)
        table_->AddObserver(this);
    nameColumn_ = table_ ? table_->ColumnIndex("name") : std::nullopt;
    endResetModel();
    SelectCurrentRow();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_)
        return 0;
    return static_cast<int>(table_->RowCount());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!table_ || !nameColumn_ || !index.isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const auto name = table_->FieldAt(static_cast<std::size_t>(index.row()), *nameColumn_);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void TableModel::RowsAboutToReset() {
    beginResetModel();
}

void TableModel::RowsReset() {
    nameColumn_ = table_ ? table_->ColumnIndex("name") : std::nullopt;
    endResetModel();
    SelectCurrentRow();
}

void TableModel::CurrentRowMoved() {
    // A walk moves the row once per step; the view follows once, afterwards.
    if (syncPending_ || syncing_)
        return;
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncPending_ = false;
            SelectCurrentRow();
        },
        Qt::QueuedConnection);
}

void TableModel::SelectCurrentRow() {
    if (!table_)
        return;
    const auto current = table_->CurrentIndex();
    syncing_ = true;
    if (current) {
        // At end-of-data the table stays on its last row, and so does the view.
        const QModelIndex index = this->index(static_cast<int>(*current), 0);
        view_->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        view_->selectionModel()->clear();
    }
    syncing_ = false;
}

void TableModel::OnViewCurrentChanged(const QModelIndex& current) {
    if (syncing_ || !table_ || !current.isValid())
        return;
    syncing_ = true;
    table_->SetCurrentIndex(static_cast<std::size_t>(current.row()));
    syncing_ = false;
}

}  // namespace korvale
