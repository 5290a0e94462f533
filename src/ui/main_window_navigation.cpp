// Category navigation: the tree click, drilling into areas and types, and the
// back step of the drill-down panel.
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

void TForm1::RzTreeView1Click() {
    ShowSelectedCategory(true);
}

void TForm1::ShowSelectedCategory(bool takeFocus) {
    auto& s = state_;
    Panel2->lower();
    s.PlaylistDirty = true;
    SetFavouriteItemMode(*N2, FavouriteItemMode::Add);
    s.ListLevel = ListKind::StationList;
    Panel1->raise();
    const auto show = [&](QTableView* grid) {
        grid->raise();
        if (takeFocus)
            grid->setFocus();
    };
    CatalogueTables& t = tables();
    // The breadcrumb label is left as it is: it is hidden with Panel2 and
    // rewritten at the next drill.
    switch (SelectedCategory(*this)) {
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
        case Category::Areas:
            s.ListLevel = ListKind::AreaList;
            (void)PutFilter(*this, t.ADOTable2, "parent=0");
            grid2Model_->SetTable(&t.ADOTable2);
            s.BreadcrumbPath.Reset(kAreasCaption);
            s.FavouritesShown = false;
            show(DBGridEh2);
            break;
        case Category::Types:
            s.ListLevel = ListKind::TypeList;
            grid2Model_->SetTable(&t.ADOTable1);
            s.BreadcrumbPath.Reset(kTypesCaption);
            s.FavouritesShown = false;
            show(DBGridEh2);
            break;
        case Category::None:
            break;
    }
}

void TForm1::DBGridEh2DblClick() {
    if (DBGridEh2->model()->rowCount() == 0)
        return;
    const ListKind level = state_.ListLevel;
    if (level == ListKind::AreaList)
        DrillIntoArea();
    else if (level == ListKind::TypeList)
        DrillIntoType();
}

void TForm1::DBGridxDblClick() {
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
    const auto id = areas.FieldByPos(0);
    const auto name = areas.FieldByPos(1);
    if (!id.ok() || !name.ok())
        return;
    if (!PutFilter(*this, areas, EqualsFilterText("parent", *id)))
        return;
    s.BreadcrumbPath.Push(*name);
    s.ListLevel = ListKind::AreaStations;
    s.ParentId = *id;
    s.PlaylistDirty = true;
    BuildDrillDownGrid();
    SetFavouriteItemMode(*N2, FavouriteItemMode::Add);
    if (areas.Eof()) {
        // No sub-areas: the area's own stations.
        const std::string stations = EqualsFilterText("dyn_area", *id);
        if (PutFilter(*this, tables().ADOTable3, stations))
            s.ListFilter = stations;
        tempModel_->SetTable(&tables().ADOTable3);
    } else {
        s.ListLevel = ListKind::AreaList;
        tempModel_->SetTable(&areas);
    }
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Text()));
    Panel2->raise();
    tempdbgrid->setFocus();
}

void TForm1::DrillIntoType() {
    auto& s = state_;
    CatalogueTable& types = tables().ADOTable1;
    const auto id = types.FieldByPos(0);
    const auto name = types.FieldByPos(1);
    if (!id.ok() || !name.ok())
        return;
    const std::string stations = EqualsFilterText("type", *id);
    if (!PutFilter(*this, tables().ADOTable3, stations))
        return;
    s.ListFilter = stations;
    s.BreadcrumbPath.Push(*name);
    s.ListLevel = ListKind::TypeStations;
    s.PlaylistDirty = true;
    Label5->setText(QString::fromStdString(s.BreadcrumbPath.Text()));
    BuildDrillDownGrid();
    SetFavouriteItemMode(*N2, FavouriteItemMode::Add);
    tempModel_->SetTable(&tables().ADOTable3);
    Panel2->raise();
    tempdbgrid->setFocus();
}

void TForm1::RzShapeButton8Click() {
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
}

}  // namespace korvale
