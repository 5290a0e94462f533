#pragma once

#include <QString>

class QAction;
class QTreeWidgetItem;

namespace korvale {

// The nodes of the category tree: "所有电台" with "推荐电台", "类型分类",
// "地区分类", "我的收藏" and "最近收听" under it. The captions are what the listener reads;
// the decisions go by the category each node carries, never by its caption.
inline constexpr const char* kAllStationsCaption = "所有电台";
inline constexpr const char* kRecommendedCaption = "推荐电台";
inline constexpr const char* kTypesCaption = "类型分类";
inline constexpr const char* kAreasCaption = "地区分类";
inline constexpr const char* kFavouritesCaption = "我的收藏";
inline constexpr const char* kHistoryCaption = "最近收听";

enum class Category { None, AllStations, Recommended, Types, Areas, Favourites, History };

// Makes `node` stand for `category`.
void SetCategory(QTreeWidgetItem& node, Category category);
// The category `node` stands for; None for no node or one without a category.
[[nodiscard]] Category CategoryOf(const QTreeWidgetItem* node);

// The list menu's one item either adds the row's station to the favourites or,
// while the favourites are shown, removes it. The caption says which to the
// listener; the item carries the mode itself.
enum class FavouriteItemMode { Add, Remove };

inline constexpr const char* kAddFavouriteCaption = "添加收藏";
inline constexpr const char* kRemoveFavouriteCaption = "删除收藏";

// Gives `item` its mode and the caption that goes with it.
void SetFavouriteItemMode(QAction& item, FavouriteItemMode mode);
[[nodiscard]] FavouriteItemMode FavouriteItemModeOf(const QAction& item);

}  // namespace korvale
