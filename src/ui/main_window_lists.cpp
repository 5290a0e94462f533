// The list grids' drawing and input: row delegates, the list menu, keys and
// the search box, and the drill-down grid built at the first drill.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "event_hook.h"
#include "list_actions.h"
#include "list_delegate.h"
#include "list_grid.h"
#include "main_window.h"
#include "named_widget.h"
#include "table_model.h"

namespace korvale {
namespace {

ListDelegate::StateSource PaintStateOf(const TForm1& form, const QTreeWidget& tree) {
    return [&form, &tree] {
        ListPaintState state;
        state.listLevel = form.state().ListLevel;
        state.category = SelectedCategory(tree);
        state.favouriteRows = form.tables().ADOQuery1.RowCount();
        state.historyRows = form.tables().ADOQuery2.RowCount();
        state.stationRows = form.tables().ADOTable3.RowCount();
        return state;
    };
}

// The station grid shows its selection only while focused: repaint when the
// focus comes and goes.
void RepaintOnFocusChange(QAbstractItemView* grid) {
    EventHook::Install(grid, {QEvent::FocusIn, QEvent::FocusOut}, [grid](QEvent*) {
        grid->viewport()->update();
        return false;
    });
}

}  // namespace

void TForm1::SetUpLists() {
    listIcons_ = std::make_shared<ListIcons>(AppFile("music.kor"), AppFile("music1.kor"));
    DBGridEh1->setItemDelegate(new ListDelegate(ListGrid::Station, listIcons_,
                                                PaintStateOf(*this, *RzTreeView1), DBGridEh1));
    DBGridEh2->setItemDelegate(new ListDelegate(ListGrid::Category, listIcons_,
                                                PaintStateOf(*this, *RzTreeView1), DBGridEh2));
    RepaintOnFocusChange(DBGridEh1);

    // The list follows the tree's selected node also when the keyboard moves
    // it, keeping the focus in the tree; Enter and Return act as a click.
    connect(RzTreeView1, &QTreeWidget::itemClicked, this, [this] { RzTreeView1Click(); });
    auto nodeBeforeKey = std::make_shared<QTreeWidgetItem*>(nullptr);
    EventHook::Install(RzTreeView1, {QEvent::KeyPress, QEvent::KeyRelease},
                       [this, nodeBeforeKey](QEvent* event) {
                           const auto* key = static_cast<QKeyEvent*>(event);
                           if (key->isAutoRepeat())
                               return false;
                           if (event->type() == QEvent::KeyPress)
                               *nodeBeforeKey = RzTreeView1->currentItem();
                           else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                               RzTreeView1Click();
                           else if (RzTreeView1->currentItem() != *nodeBeforeKey)
                               ShowSelectedCategory(false);
                           return false;
                       });
    connect(DBGridEh2, &QAbstractItemView::doubleClicked, this, [this] { DBGridEh2DblClick(); });

    // The station grid and the drill-down grid share the list menu; the
    // category grid has none.
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OpenListMenu(*PopupMenu1, DBGridEh1, pos); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    EventHook::Install(DBGridEh1, {QEvent::KeyRelease}, [this](QEvent* event) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            DBGridEh1KeyUp(key->key(), key->modifiers());
        return false;
    });

    connect(RzShapeButton5, &QToolButton::clicked, this, [this] { RzShapeButton5Click(); });
    connect(RzShapeButton6, &QToolButton::clicked, this, [this] { RzShapeButton6Click(); });
    connect(RzShapeButton8, &QToolButton::clicked, this, [this] { RzShapeButton8Click(); });
    EventHook::Install(Edit1, {QEvent::MouseButtonPress}, [this](QEvent*) {
        Edit1MouseDown();
        return false;
    });
}

void TForm1::BuildDrillDownGrid() {
    // One grid, built at the first drill and bound afresh at each later one.
    if (tempdbgrid)
        return;
    tempdbgrid = MakeNamed<QTableView>(Panel2, "tempdbgrid", {0, 24, 222, 293});
    SetUpListGrid(*tempdbgrid);
    tempdbgrid->setItemDelegate(new ListDelegate(ListGrid::DrillDown, listIcons_,
                                                 PaintStateOf(*this, *RzTreeView1), tempdbgrid));
    tempdbgrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tempdbgrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OpenListMenu(*PopupMenu1, tempdbgrid, pos); });
    connect(tempdbgrid, &QAbstractItemView::doubleClicked, this, [this] { DBGridxDblClick(); });
    tempdbgrid->setFont(DBGridEh2->font());
    tempModel_ = new TableModel(tempdbgrid);
    MarkUnreachableStations(*tempModel_);
    SetUpListKeys(tempdbgrid, &TForm1::DBGridxDblClick);
    setTabOrder(DBGridEh2, tempdbgrid);
    tempdbgrid->show();
}

}  // namespace korvale
