#pragma once

#include <QString>

namespace korvale {

// The nodes of the category tree. Every decision that depends on the shown
// category compares the caption of the tree's selected node with these.
inline constexpr const char* kAllStationsCaption = "所有电台";
inline constexpr const char* kRecommendedCaption = "推荐电台";
inline constexpr const char* kTypesCaption = "类型分类";
inline constexpr const char* kAreasCaption = "地区分类";
inline constexpr const char* kFavouritesCaption = "我的收藏";

enum class Category { None, AllStations, Recommended, Types, Areas, Favourites };

[[nodiscard]] Category CategoryOf(const QString& caption);

// The captions of the list menu's one item: adding or removing a favourite.
inline constexpr const char* kAddFavouriteCaption = "添加收藏";
inline constexpr const char* kRemoveFavouriteCaption = "删除收藏";

// Whether a menu item caption reads "添加收藏", also when a menu has decorated
// it with an accelerator ("添加收藏(&Z)", "&添加收藏").
[[nodiscard]] bool IsAddFavouriteCaption(const QString& caption);

}  // namespace korvale
