/*
 * Builds the Chinese texts shown about the program's files. Each names the file, or for a full
 * disk the file's folder, written with one trailing slash.
 */
#include "file_messages.h"

#include "atomic_file.h"

namespace korvale {
namespace {

std::string FolderText(const std::filesystem::path& folder) {
    std::string text = folder.string();
    // An empty path stays empty, and a slash is added only when missing: "/data" becomes "/data/",
    // while "/data/" stays as it is.
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

}  // namespace

std::string NoSpaceText(const std::filesystem::path& folder) {
    return "磁盘空间不足：" + FolderText(folder);
}

std::string FileFailureText(std::string_view text, const std::filesystem::path& file,
                            const Status& failure) {
    // A lack-of-room failure names the file's folder through NoSpaceText, and the caller's `text`
    // is dropped.
    if (IsNoSpace(failure))
        return NoSpaceText(file.parent_path());
    return std::string(text) + "：" + file.string();
}

std::string FavouritesRepairedText(const std::filesystem::path& file,
                                   const std::filesystem::path& keptAs) {
    return "收藏文件 " + file.string() + " 已损坏，原文件已保存为 " + keptAs.string() +
           "，收藏列表已重新建立。";
}

std::string ListRepairedText(const std::filesystem::path& file,
                             const std::filesystem::path& keptAs) {
    return "列表文件 " + file.string() + " 已损坏，原文件已保存为 " + keptAs.string() +
           "，已换上程序自带的列表。";
}

}  // namespace korvale
