#include "resource_folder.h"

#include <system_error>

#include "data_files.h"

namespace korvale {
namespace {

bool HasPicture(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / name, error);
}

// A folder holds the pictures when it has any of them: a folder with some
// missing is still the one to read, and the missing ones get reported.
bool HoldsPictures(const std::filesystem::path& folder) {
    for (const std::string& name : SkinPictureNames())
        if (HasPicture(folder, name))
            return true;
    return false;
}

}  // namespace

const std::vector<std::string>& SkinPictureNames() {
    static const std::vector<std::string> names = {
        "bgd.kor",  "start.kor", "stop.kor",   "vol1.kor",
        "vol2.kor", "music.kor", "music1.kor", std::string(kDefaultLogoFile)};
    return names;
}

std::filesystem::path ResourceFolder(const std::filesystem::path& programFolder) {
    if (HoldsPictures(programFolder))
        return programFolder;
    const std::filesystem::path installed =
        (programFolder / ".." / "share" / "korvale").lexically_normal();
    if (HoldsPictures(installed))
        return installed;
    return programFolder;
}

std::vector<std::filesystem::path> MissingPictures(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    for (const std::string& name : SkinPictureNames())
        if (!HasPicture(folder, name))
            missing.push_back(folder / name);
    return missing;
}

}  // namespace korvale
