/*
 * Shows a CatalogueTable's name field as the single column of a QTableView and keeps the table's
 * current row and the view's current row in step in both directions. The model registers as the
 * table's observer: RowsAboutToReset and RowsReset bracket a full reset, and CurrentRowMoved
 * queues one reselection. The syncing_ flag stops each direction from echoing back into the other.
 */
#include "table_model.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace korvale {

// setModel comes first because the view's selection model exists only after it.
TableModel::TableModel(QTableView* view) : QAbstractTableModel(view), view_(view) {
    view_->setModel(this);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnViewCurrentChanged(current); });
}

// Unregisters, so the table keeps no pointer to this model.
TableModel::~TableModel() {
    if (table_)
        table_->RemoveObserver(this);
}

// The same table changes nothing; a null table leaves zero rows.
void TableModel::SetTable(CatalogueTable* table) {
    if (table == table_)
        return;
    beginResetModel();
    if (table_)
        table_->RemoveObserver(this);
    table_ = table;
    if (table_)
        table_->AddObserver(this);
    FindColumns();
    endResetModel();
    // After endResetModel, so the rows exist when the view selects one.
    SelectCurrentRow();
}

void TableModel::SetUnreachableTest(UnreachableTest test) {
    unreachable_ = std::move(test);
    UnreachableChanged();
}

// With zero rows, index(rows - 1, 0) would be invalid, hence the check.
void TableModel::UnreachableChanged() {
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0),
                         {kStationUnreachableRole, Qt::AccessibleTextRole});
}

void TableModel::FindColumns() {
    nameColumn_ = table_ ? table_->ColumnIndex("name") : std::nullopt;
    // Areas and types have ids too; only rows with an address are stations.
    const bool stations = table_ && table_->ColumnIndex("url");
    idColumn_ = stations ? table_->ColumnIndex("id") : std::nullopt;
    playedColumn_ = stations ? table_->ColumnIndex("played") : std::nullopt;
}

// No test, no id column or an empty id means reachable.
bool TableModel::RowUnreachable(int row) const {
    if (!unreachable_ || !idColumn_)
        return false;
    const auto id = table_->FieldAt(static_cast<std::size_t>(row), *idColumn_);
    return !id.empty() && unreachable_(id);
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
    // Without a name column every role, including the unreachable one, gives an empty value.
    if (!table_ || !nameColumn_ || !index.isValid())
        return {};
    if (role == kStationUnreachableRole)
        return RowUnreachable(index.row());
    const auto played = [&] {
        if (!playedColumn_)
            return QString();
        const auto text = table_->FieldAt(static_cast<std::size_t>(index.row()), *playedColumn_);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    if (role == kPlayedRole)
        return played();
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const auto name = table_->FieldAt(static_cast<std::size_t>(index.row()), *nameColumn_);
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Accessible text is the name, then the unreachable note, then a comma and the played text.
    if (role == Qt::AccessibleTextRole && RowUnreachable(index.row()))
        text += QString::fromUtf8("（暂时无法连接）");
    if (role == Qt::AccessibleTextRole && playedColumn_)
        text += QString::fromUtf8("，") + played();
    return text;
}

void TableModel::RowsAboutToReset() {
    beginResetModel();
}

void TableModel::RowsReset() {
    FindColumns();
    endResetModel();
    SelectCurrentRow();
}

// Example: a walk of five steps queues one SelectCurrentRow; a move caused by the model's own
// selection is ignored.
void TableModel::CurrentRowMoved() {
    // A walk moves the row once per step; the view follows once, afterwards.
    if (syncPending_ || syncing_)
        return;
    syncPending_ = true;
    // With this as context, the call is dropped if the model goes first.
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
    // Set while the selection changes, so OnViewCurrentChanged writes nothing back to the table.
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
    // An invalid index, such as a cleared selection, leaves the table's row as it is.
    if (syncing_ || !table_ || !current.isValid())
        return;
    // If the table reports this move back through CurrentRowMoved, no reselection is queued.
    syncing_ = true;
    table_->SetCurrentIndex(static_cast<std::size_t>(current.row()));
    syncing_ = false;
}

}  // namespace korvale
