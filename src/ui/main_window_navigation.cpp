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
#include "session.h"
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
    auto& s = session();
    Panel2->lower();
    s.PlaylistDirty = 1;
    SetFavouriteItemMode(true);
    s.ListLevel = 3;
    Panel1->raise();
    const auto show = [&](QTableView* grid) {
        grid->raise();
        if (takeFocus)
            grid->setFocus();
    };
    // The top-level areas or the types in the category grid, under a
    // breadcrumb that starts again from the node's caption. A failed filter
    // has shown its message; the table shows what it held.
    const auto showCategories = [&](std::int32_t level, CatalogueTable& table, const char* caption,
                                    const char* filter) {
        s.ListLevel = level;
        if (filter)
            (void)PutFilter(*this, table, filter);
        grid2Model_->SetTable(&table);
        breadcrumb_.Reset(caption);
        s.BreadcrumbPath = breadcrumb_.Text();
        s.FavouritesShown = 0;
        show(DBGridEh2);
    };
    CatalogueTables& t = tables();
    // The breadcrumb label is left as it is: it is hidden with Panel2 and
    // rewritten at the next drill.
    switch (SelectedCategory(*RzTreeView1)) {
        case Category::AllStations:
            t.ADOTable3.FilterOff();
            s.ListFilter = std::string();
            grid1Model_->SetTable(&t.ADOTable3);
            s.FavouritesShown = 0;
            show(DBGridEh1);
            break;
        case Category::Recommended:
            grid1Model_->SetTable(&t.ADOTable0);
            s.FavouritesShown = 0;
            show(DBGridEh1);
            break;
        case Category::Favourites:
            if (s.FavouritesChanged.load() == 1) {
                ReopenTablesFromHandler();
                s.PlaylistDirty = 1;
            }
            s.FavouritesChanged = 0;
            grid1Model_->SetTable(&t.ADOQuery1);
            s.FavouritesShown = 1;
            show(DBGridEh1);
            SetFavouriteItemMode(false);
            break;
        case Category::Areas:
            showCategories(1, t.ADOTable2, kAreasCaption, "parent=0");
            break;
        case Category::Types:
            showCategories(2, t.ADOTable1, kTypesCaption, nullptr);
            break;
        case Category::None:
            break;
    }
}

void TForm1::DBGridEh2DblClick() {
    if (DBGridEh2->model()->rowCount() == 0)
        return;
    const int level = session().ListLevel.load();
    if (level == 1)
        DrillIntoArea();
    else if (level == 2)
        DrillIntoType();
}

void TForm1::DBGridxDblClick() {
    // An empty list has nothing to drill into or to play.
    if (!tempdbgrid || tempdbgrid->model()->rowCount() == 0)
        return;
    auto& s = session();
    const int level = s.ListLevel.load();
    if (level == 1) {
        DrillIntoArea();
    } else if (level == 4 || level == 5) {
        s.IsPlaying = 0;
        s.PlayMode = 0;
        StartFromList();
    }
}

void TForm1::DrillIntoArea() {
    auto& s = session();
    CatalogueTable& areas = tables().ADOTable2;
    const auto area = CurrentNode(areas);
    if (!area)
        return;
    if (!PutFilter(*this, areas, EqualsFilterText("parent", area->id)))
        return;
    breadcrumb_.Push(area->name);
    s.BreadcrumbPath = breadcrumb_.Text();
    s.ListLevel = 4;
    s.ParentId = area->id;
    s.PlaylistDirty = 1;
    BuildDrillDownGrid();
    SetFavouriteItemMode(true);
    if (areas.Eof()) {
        // No sub-areas: the area's own stations.
        const std::string stations = EqualsFilterText("dyn_area", area->id);
        if (PutFilter(*this, tables().ADOTable3, stations))
            s.ListFilter = stations;
        tempModel_->SetTable(&tables().ADOTable3);
    } else {
        s.ListLevel = 1;
        tempModel_->SetTable(&areas);
    }
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Get()));
    Panel2->raise();
    tempdbgrid->setFocus();
}

void TForm1::DrillIntoType() {
    auto& s = session();
    const auto type = CurrentNode(tables().ADOTable1);
    if (!type)
        return;
    const std::string stations = EqualsFilterText("type", type->id);
    if (!PutFilter(*this, tables().ADOTable3, stations))
        return;
    s.ListFilter = stations;
    breadcrumb_.Push(type->name);
    s.BreadcrumbPath = breadcrumb_.Text();
    s.ListLevel = 5;
    s.PlaylistDirty = 1;
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Get()));
    BuildDrillDownGrid();
    SetFavouriteItemMode(true);
    tempModel_->SetTable(&tables().ADOTable3);
    Panel2->raise();
    tempdbgrid->setFocus();
}

void TForm1::RzShapeButton8Click() {
    auto& s = session();
    const int level = s.ListLevel.load();
    if (level == 5) {
        RzTreeView1Click();  // back to the types
        return;
    }
    if (level != 4 && level != 1) {
        ShowMessageCentred(QString::fromUtf8("预期之外！"));
        return;
    }
    CatalogueTable& areas = tables().ADOTable2;
    if (!PutFilter(*this, areas, EqualsFilterText("id", s.ParentId.Get())))
        return;
    const auto parent = areas.FieldByPos(3);
    if (parent.ok())
        s.ParentId = *parent;
    // A top-level area, or one no longer in the list: back to the top-level areas.
    if (!parent.ok() || *parent == "0") {
        RzTreeView1Click();
        return;
    }
    breadcrumb_.Pop();
    s.BreadcrumbPath = breadcrumb_.Text();
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Get()));
    (void)PutFilter(*this, areas, EqualsFilterText("parent", *parent));
    BuildDrillDownGrid();
    tempModel_->SetTable(&areas);
    s.ListLevel = 1;
}

void TForm1::SetFavouriteItemMode(bool add) {
    N2->setText(QString::fromUtf8(add ? kAddFavouriteCaption : kRemoveFavouriteCaption));
}

}  // namespace korvale
