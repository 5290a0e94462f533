#pragma once

#include <string_view>

#include "status.h"

namespace korvale {

class TForm1;

// What the window tells the listener when a file or list operation fails:
// short Chinese texts; the technical detail goes to the log.
inline constexpr const char* kListsNotRead = "电台列表读取失败";
inline constexpr const char* kFavouriteNotAdded = "收藏频道添加失败";
inline constexpr const char* kFavouriteNotRemoved = "收藏频道删除失败";
inline constexpr const char* kPlayListNotSaved = "播放列表保存失败";
inline constexpr const char* kStationNotRemembered = "当前频道保存失败";

// Logs "`what`: detail" and shows `text` (UTF-8) centred over the window.
void ShowFailure(TForm1& form, const char* text, std::string_view what, const Status& detail);

}  // namespace korvale
