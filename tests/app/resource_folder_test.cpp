#include "resource_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install_location.h"
#include "temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

void PutPictures(const fs::path& folder, const std::vector<std::string>& names) {
    fs::create_directories(folder);
    for (const auto& name : names)
        std::ofstream(folder / name) << "picture";
}

TEST(ResourceFolder, PrefersThePicturesBesideTheProgramThenTheInstalledShareFolder) {
    test::TempDir root;
    const fs::path bin = root.Path() / "bin";
    const fs::path share = root.Path() / "share" / "korvale";
    fs::create_directories(bin);

    // Nowhere: the program's folder, with every picture reported missing.
    EXPECT_EQ(ResourceFolder(bin), bin);
    EXPECT_EQ(MissingPictures(bin).size(), SkinPictureNames().size());

    // Installed: bin/../share/korvale.
    PutPictures(share, SkinPictureNames());
    EXPECT_EQ(ResourceFolder(bin), share.lexically_normal());
    EXPECT_TRUE(MissingPictures(ResourceFolder(bin)).empty());

    // A build tree (pictures beside the program) wins, even with one missing,
    // which is then the one reported.
    std::vector<std::string> allButOne = SkinPictureNames();
    allButOne.erase(allButOne.begin());
    PutPictures(bin, allButOne);
    EXPECT_EQ(ResourceFolder(bin), bin);
    EXPECT_EQ(MissingPictures(bin), std::vector<fs::path>{bin / "bgd.kor"});
}

TEST(ResourceFolder, TheWindowsPicturesAreAllNamed) {
    const std::vector<std::string>& names = SkinPictureNames();
    for (const char* name : {"bgd.kor", "start.kor", "stop.kor", "vol1.kor", "vol2.kor",
                             "music.kor", "music1.kor", "default.gif"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Every one of them is in the source tree, so a build tree finds them all.
    EXPECT_TRUE(MissingPictures(fs::path(KORVALE_SOURCE_DIR) / "resources/skin/app").empty());
}

TEST(InstallLocation, OnlyTheSystemsFoldersAreLeftToThePackageManager) {
    test::TempDir home;
    const fs::path linked = home.Path() / "linked";
    fs::create_directory_symlink("/usr/bin", linked);
    const struct {
        fs::path folder;
        bool bySystem;
    } cases[] = {
        {"/usr/bin", true},
        {"/usr/local/bin", true},
        {"/opt/korvale/bin", true},
        {"/usr", true},
        {"/usrx/bin", false},
        {"/home/listener/korvale", false},
        {"/usr/../home/listener/bin", false},
        {home.Path(), false},
        {linked, true},  // judged by where the link leads
        {"/tmp/build/src/app", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledBySystem(c.folder), c.bySystem) << c.folder;
}

}  // namespace
}  // namespace korvale
