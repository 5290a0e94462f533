// Category navigation: the tree click, drilling into areas and types, and the
// back step of the drill-down panel.
#include <optional>
#include <string>

#include <QAction>
#include <QLabel>
#include <QTableView>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "filter.h"
#include "list_actions.h"
#include "main_window.h"
#include "table_model.h"

namespace korvale {
namespace {

struct Node {
    std::string id;
    std::string name;
};

// The area or type on the current row of `table`; none when it cannot be read.
std::optional<Node> CurrentNode(const CatalogueTable& table) {
    const auto id = table.FieldByPos(0);
    const auto name = table.FieldByPos(1);
    if (!id.ok() || !name.ok())
        return std::nullopt;
    return Node{*id, *name};
}

}  // namespace

void TForm1::RzTreeView1Click() {
    ShowSelectedCategory(true);
}

void TForm1::ShowSelectedCategory(bool takeFocus) {
    const auto busy = listChanges_.Enter();
    auto& s = state_;
    Panel2->hide();
    s.PlaylistDirty = true;
    SetFavouriteItemMode(*N2, FavouriteItemMode::Add);
    s.ListLevel = ListKind::StationList;
    const auto show = [&](QTableView* grid) {
        ShowListGrid(grid);
        if (takeFocus)
            grid->setFocus();
    };
    // The top-level areas or the types in the category grid, under a
    // breadcrumb that starts again from the node's caption. A failed filter
    // has shown its message; the table shows what it held.
    const auto showCategories = [&](ListKind level, CatalogueTable& table, const char* caption,
                                    const char* filter) {
        s.ListLevel = level;
        if (filter)
            (void)PutFilter(*this, table, filter);
        grid2Model_->SetTable(&table);
        s.BreadcrumbPath.Reset(caption);
        s.FavouritesShown = false;
        show(DBGridEh2);
    };
    CatalogueTables& t = tables();
    // The breadcrumb label is left as it is: it is hidden with Panel2 and
    // rewritten at the next drill.
    switch (SelectedCategory(*RzTreeView1)) {
        case Category::AllStations:
            t.ADOTable3.FilterOff();
            s.ListFilter.clear();
            grid1Model_->SetTable(&t.ADOTable3);
            s.FavouritesShown = false;
            show(DBGridEh1);
            break;
        case Category::Recommended:
            grid1Model_->SetTable(&t.ADOTable0);
            s.FavouritesShown = false;
            show(DBGridEh1);
            break;
        case Category::Favourites:
            if (s.FavouritesChanged) {
                ReopenTablesFromHandler();
                s.PlaylistDirty = true;
            }
            s.FavouritesChanged = false;
            grid1Model_->SetTable(&t.ADOQuery1);
            s.FavouritesShown = true;
            show(DBGridEh1);
            SetFavouriteItemMode(*N2, FavouriteItemMode::Remove);
            break;
        case Category::History:
            grid1Model_->SetTable(&t.ADOQuery2);
            s.FavouritesShown = false;
            show(DBGridEh1);
            break;
        case Category::Areas:
            showCategories(ListKind::AreaList, t.ADOTable2, kAreasCaption, "parent=0");
            break;
        case Category::Types:
            showCategories(ListKind::TypeList, t.ADOTable1, kTypesCaption, nullptr);
            break;
        case Category::None:
            break;
    }
}

void TForm1::DBGridEh2DblClick() {
    const auto busy = listChanges_.Enter();
    if (DBGridEh2->model()->rowCount() == 0)
        return;
    const ListKind level = state_.ListLevel;
    if (level == ListKind::AreaList)
        DrillIntoArea();
    else if (level == ListKind::TypeList)
        DrillIntoType();
}

void TForm1::DBGridxDblClick() {
    const auto busy = listChanges_.Enter();
    // An empty list has nothing to drill into or to play.
    if (!tempdbgrid || tempdbgrid->model()->rowCount() == 0)
        return;
    const ListKind level = state_.ListLevel;
    if (level == ListKind::AreaList) {
        DrillIntoArea();
    } else if (level == ListKind::AreaStations || level == ListKind::TypeStations) {
        state_.IsPlaying = false;
        state_.PlayMode = StartPick::ShownRow;
        StartFromList();
    }
}

void TForm1::DrillIntoArea() {
    auto& s = state_;
    CatalogueTable& areas = tables().ADOTable2;
    const auto area = CurrentNode(areas);
    if (!area)
        return;
    if (!PutFilter(*this, areas, EqualsFilterText("parent", area->id)))
        return;
    s.BreadcrumbPath.Push(area->name);
    s.ListLevel = ListKind::AreaStations;
    s.ParentId = area->id;
    s.PlaylistDirty = true;
    BuildDrillDownGrid();
    SetFavouriteItemMode(*N2, FavouriteItemMode::Add);
    if (areas.Eof()) {
        // No sub-areas: the area's own stations.
        const std::string stations = EqualsFilterText("dyn_area", area->id);
        if (PutFilter(*this, tables().ADOTable3, stations))
            s.ListFilter = stations;
        tempModel_->SetTable(&tables().ADOTable3);
    } else {
        s.ListLevel = ListKind::AreaList;
        tempModel_->SetTable(&areas);
    }
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Text()));
    NameDrillDownList();
    ShowListGrid(tempdbgrid);
    tempdbgrid->setFocus();
}

void TForm1::DrillIntoType() {
    auto& s = state_;
    const auto type = CurrentNode(tables().ADOTable1);
    if (!type)
        return;
    const std::string stations = EqualsFilterText("type", type->id);
    if (!PutFilter(*this, tables().ADOTable3, stations))
        return;
    s.ListFilter = stations;
    s.BreadcrumbPath.Push(type->name);
    s.ListLevel = ListKind::TypeStations;
    s.PlaylistDirty = true;
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Text()));
    BuildDrillDownGrid();
    SetFavouriteItemMode(*N2, FavouriteItemMode::Add);
    tempModel_->SetTable(&tables().ADOTable3);
    NameDrillDownList();
    ShowListGrid(tempdbgrid);
    tempdbgrid->setFocus();
}

void TForm1::RzShapeButton8Click() {
    const auto busy = listChanges_.Enter();
    auto& s = state_;
    const ListKind level = s.ListLevel;
    if (level == ListKind::TypeStations) {
        RzTreeView1Click();  // back to the types
        return;
    }
    if (level != ListKind::AreaStations && level != ListKind::AreaList) {
        ShowMessageCentred(QString::fromUtf8("预期之外！"));
        return;
    }
    CatalogueTable& areas = tables().ADOTable2;
    if (!PutFilter(*this, areas, EqualsFilterText("id", s.ParentId)))
        return;
    const auto parent = areas.FieldByPos(3);
    if (parent.ok())
        s.ParentId = *parent;
    // A top-level area, or one no longer in the list: back to the top-level areas.
    if (!parent.ok() || *parent == "0") {
        RzTreeView1Click();
        return;
    }
    s.BreadcrumbPath.Pop();
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Text()));
    (void)PutFilter(*this, areas, EqualsFilterText("parent", *parent));
    BuildDrillDownGrid();
    tempModel_->SetTable(&areas);
    s.ListLevel = ListKind::AreaList;
    NameDrillDownList();
}

}  // namespace korvale
