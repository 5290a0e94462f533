#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvale {

class TForm1;

// What the window tells the listener when a file or list operation fails:
// short Chinese texts followed by the file; the technical detail goes to the log.
inline constexpr const char* kListsNotRead = "电台列表读取失败";
inline constexpr const char* kFavouriteNotAdded = "收藏频道添加失败";
inline constexpr const char* kFavouriteNotRemoved = "收藏频道删除失败";
inline constexpr const char* kPlayListNotSaved = "播放列表保存失败";
inline constexpr const char* kStationNotRemembered = "当前频道保存失败";
inline constexpr const char* kFavouritesNotRestored = "收藏频道恢复失败";
inline constexpr const char* kFavouritesNotRepaired = "收藏文件修复失败";

// Logs "`what`: detail" and shows `text` (UTF-8) with `file` centred over the
// window; a failure for lack of room shows the full-disk text with the file's
// folder instead.
void ShowFailure(TForm1& form, const char* text, std::string_view what, const Status& detail,
                 const std::filesystem::path& file);

// The same for lists that could not be read, naming each of `files`.
void ShowListsNotRead(TForm1& form, std::string_view what, const Status& detail,
                      const std::vector<std::string>& files);

}  // namespace korvale
