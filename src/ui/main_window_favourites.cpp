// Favourites: adding from the button or the list menu, removing by the menu
// or the Delete key.
#include <utility>

#include <QAction>
#include <QKeyEvent>

#include "catalogue_files.h"
#include "catalogue_tables.h"
#include "failure_message.h"
#include "list_actions.h"
#include "log.h"
#include "main_window.h"
#include "session.h"
#include "station_id.h"
#include "window_favourites_files.h"

namespace korvale {
namespace {

constexpr const char* kChooseStation = "请指定要收藏的频道";

// Whether `id` is one of the favourites (the placeholder "0" included): every
// row of the favourites table is visited.
bool IsFavourite(CatalogueTable& favourites, const std::string& id) {
    bool found = false;
    for (favourites.First(); !favourites.Eof(); favourites.Next()) {
        if (favourites.FieldByName("id").value_or(std::string()) == id)
            found = true;
    }
    return found;
}

}  // namespace

void TForm1::RzShapeButton5Click() {
    const auto busy = listChanges_.Enter();
    auto& s = state_;
    const bool fromMenu = std::exchange(s.AddFromPopup, false);
    const Category category = SelectedCategory(*RzTreeView1);

    std::string id;
    if (!fromMenu) {
        id = session().CurrentStationId.Get();
    } else {
        const ListKind level = s.ListLevel;
        if (level == ListKind::AreaList || level == ListKind::TypeList) {
            ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8(kChooseStation));
            return;
        }
        if (category == Category::Favourites)
            return;  // the item removes there
        CatalogueTable& source = category == Category::Recommended ? tables().ADOTable0
                                 : category == Category::History   ? tables().ADOQuery2
                                                                   : tables().ADOTable3;
        id = source.FieldByPos(0).value_or(std::string());
    }
    // No station chosen yet (a first run before any start), or an empty list;
    // a row whose id is no station id (a damaged list) is no station either.
    if (!IsStationId(id)) {
        if (!id.empty())
            LogWarning("Not a station id, not added to the favourites: " + id);
        ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8(kChooseStation));
        return;
    }

    CatalogueTable& favourites = tables().ADOTable4;
    // A favourites file damaged since the tables were read is started again
    // first, so that this add works at once.
    switch (RepairFavouritesInWindow(*this)) {
        case FavouritesFile::Usable:
            break;
        case FavouritesFile::Renewed:
            ReopenTablesFromHandler();
            break;
        case FavouritesFile::Unusable:
            return;
    }
    if (IsFavourite(favourites, id)) {
        ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8("此频道已在收藏列表中"));
        return;
    }
    if (const Status added = favourites.AppendRow("id", id); !added) {
        ShowFailure(*this, kFavouriteNotAdded, "Favourite " + id + " not added", added,
                    FileIn(session().DataDir, kFavouritesFile));
        return;
    }
    if (category != Category::Favourites) {
        s.FavouritesChanged = true;
        ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8("收藏频道添加成功！"));
    } else {
        // Only the button adds here: the new favourite is listed at once.
        ReopenTablesFromHandler();
        s.FavouritesChanged = false;
        s.PlaylistDirty = true;
    }
}

void TForm1::N2Click() {
    const auto busy = listChanges_.Enter();
    if (FavouriteItemModeOf(*N2) == FavouriteItemMode::Add) {
        state_.AddFromPopup = true;
        RzShapeButton5Click();
    } else if (state_.FavouritesShown) {
        RemoveSelectedFavourite();
    }
}

void TForm1::DBGridEh1KeyUp(int key, Qt::KeyboardModifiers /*modifiers*/) {
    const auto busy = listChanges_.Enter();
    // Delete with or without modifier keys.
    if (key == Qt::Key_Delete && state_.FavouritesShown)
        RemoveSelectedFavourite();
}

void TForm1::RemoveSelectedFavourite() {
    CatalogueTable& shown = tables().ADOQuery1;
    if (shown.RowCount() == 0) {
        ShowMessageCentred(QString::fromUtf8("收藏为空！"));
        return;
    }
    const auto id = shown.FieldByName("id");
    if (!id.ok())
        return;
    // favor_list.bak is written whole and then renamed over favor_list.txt in
    // one step: the favourites file is never missing or half written.
    const auto removed = RemoveFavourite(session().DataDir, *id);
    if (!removed.ok()) {
        ShowFailure(*this, kFavouriteNotRemoved, "Favourite " + *id + " not removed",
                    removed.status(), FileIn(session().DataDir, kFavouritesFile));
        return;
    }
    ReopenTablesFromHandler();
    state_.PlaylistDirty = true;
    RzTreeView1Click();
}

void TForm1::ReopenTablesFromHandler() {
    if (const Status status = tables().ReopenTables(); !status)
        ShowListsNotRead(*this, "Station lists not reopened", status, tables().FailedFiles());
}

}  // namespace korvale
