// Favourites: adding from the button or the list menu, removing by the menu
// or the Delete key.
#include <QAction>
#include <QKeyEvent>

#include "catalogue_files.h"
#include "catalogue_tables.h"
#include "failure_message.h"
#include "list_actions.h"
#include "main_window.h"
#include "session.h"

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
    auto& s = session();
    const bool fromMenu = s.AddFromPopup.exchange(0) != 0;
    const Category category = SelectedCategory(*this);

    std::string id;
    if (!fromMenu) {
        id = s.CurrentStationId.Get();
    } else {
        const int level = s.ListLevel.load();
        if (level == 1 || level == 2) {
            ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8(kChooseStation));
            return;
        }
        if (category == Category::Favourites)
            return;  // the item removes there
        CatalogueTable& source =
            category == Category::Recommended ? tables().ADOTable0 : tables().ADOTable3;
        id = source.FieldByPos(0).value_or(std::string());
    }
    // No station chosen yet (a first run before any start), or an empty list.
    if (id.empty()) {
        ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8(kChooseStation));
        return;
    }

    CatalogueTable& favourites = tables().ADOTable4;
    if (IsFavourite(favourites, id)) {
        ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8("此频道已在收藏列表中"));
        return;
    }
    if (const Status added = favourites.AppendRow("id", id); !added) {
        ShowFailure(*this, kFavouriteNotAdded, "Favourite " + id + " not added", added);
        return;
    }
    if (category != Category::Favourites) {
        s.FavouritesChanged = 1;
        ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8("收藏频道添加成功！"));
    } else {
        // Only the button adds here: the new favourite is listed at once.
        ReopenTablesFromHandler();
        s.FavouritesChanged = 0;
        s.PlaylistDirty = 1;
    }
}

void TForm1::N2Click() {
    auto& s = session();
    if (IsAddFavouriteCaption(N2->text())) {
        s.AddFromPopup = 1;
        RzShapeButton5Click();
    } else if (s.FavouritesShown.load() == 1) {
        RemoveSelectedFavourite();
    }
}

void TForm1::DBGridEh1KeyUp(int key, Qt::KeyboardModifiers /*modifiers*/) {
    // Delete with or without modifier keys.
    if (key == Qt::Key_Delete && session().FavouritesShown.load() == 1)
        RemoveSelectedFavourite();
}

void TForm1::RemoveSelectedFavourite() {
    auto& s = session();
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
    const auto removed = RemoveFavourite(s.DataDir, *id);
    if (!removed.ok()) {
        ShowFailure(*this, kFavouriteNotRemoved, "Favourite " + *id + " not removed",
                    removed.status());
        return;
    }
    ReopenTablesFromHandler();
    s.PlaylistDirty = 1;
    RzTreeView1Click();
}

void TForm1::ReopenTablesFromHandler() {
    if (const Status status = tables().ReopenTables(); !status)
        ShowFailure(*this, kListsNotRead, "Station lists not reopened", status);
}

}  // namespace korvale
