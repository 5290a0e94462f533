/*
 * Rewrites a base path into the data folder: every exact "Fonts" becomes "system32", then "kor" is
 * added between separators.
 */
#include "data_folder.h"

namespace korvale {

std::string DataFolderFromBase(const std::string& basePath, char separator) {
    static constexpr std::string_view kFrom = "Fonts";
    static constexpr std::string_view kTo = "system32";
    std::string folder;
    folder.reserve(basePath.size() + 16);
    std::size_t at = 0;
    for (;;) {
        std::size_t hit = basePath.find(kFrom, at);
        if (hit == std::string::npos)
            break;
        folder.append(basePath, at, hit - at);
        folder.append(kTo);
        // Searching resumes past the replaced text, so "FontsFonts" becomes "system32system32".
        at = hit + kFrom.size();
    }
    folder.append(basePath, at);
    folder.push_back(separator);
    folder.append("kor");
    folder.push_back(separator);
    return folder;
}

}  // namespace korvale
