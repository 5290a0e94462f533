/*
 * Tests DataFolderFromBase, which turns a base path and a separator into the data folder, and
 * platform::DataFolderBase, which builds the base from XDG_DATA_HOME or HOME.
 */
#include "data_folder.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform.h"

namespace korvale {
namespace {

TEST(DataFolderFromBase, FollowsTheFontsRuleOnWindowsPaths) {
    struct Case {
        const char* fonts;
        const char* dataDir;
    };
    // Each exact "Fonts" in the path becomes "system32", wherever it stands and however often, and
    // "kor" plus the separator is appended. "FONTS" and "fonts" are left as they are.
    const Case cases[] = {
        {R"(C:\WINDOWS\Fonts)", R"(C:\WINDOWS\system32\kor\)"},
        {R"(C:\WINNT\FONTS)", R"(C:\WINNT\FONTS\kor\)"},  // only the exact letters match
        {R"(D:\Fonts\Fonts)", R"(D:\system32\system32\kor\)"},
        {R"(E:\fonts)", R"(E:\fonts\kor\)"},
        {R"(C:\MyFontsFolder)", R"(C:\Mysystem32Folder\kor\)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataFolderFromBase(c.fonts, '\\'), c.dataDir) << c.fonts;
}

TEST(DataFolderFromBase, AppendsKorWithSlashesOnLinux) {
    EXPECT_EQ(DataFolderFromBase("/home/li/.local/share/korvale", '/'),
              "/home/li/.local/share/korvale/kor/");
}

TEST(PlatformDataFolderBase, UsesXdgDataHomeOrTheDefault) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = savedXdg ? savedXdg : "";

    // An absolute XDG_DATA_HOME gets "korvale" appended. A relative one is treated like an unset
    // one, giving HOME plus "/.local/share/korvale".
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(platform::DataFolderBase(), "/srv/data/korvale");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/li", 1);
    EXPECT_EQ(platform::DataFolderBase(), "/home/li/.local/share/korvale");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::DataFolderBase(), "/home/li/.local/share/korvale");

    // Puts XDG_DATA_HOME back when it was set before the test.
    if (savedXdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace korvale
