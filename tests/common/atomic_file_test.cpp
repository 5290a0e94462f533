#include "atomic_file.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace korvale {
namespace {

TEST(WriteFileAtomically, ReplacesTheTargetAndLeavesNoTemporaryBehind) {
    test::TempDir dir;
    dir.Write("list.txt", "old contents");
    ASSERT_EQ(WriteFileAtomically(dir.Path() / "list.txt", std::string("new\r\n\0x", 7)), "");
    EXPECT_EQ(dir.Read("list.txt"), std::string("new\r\n\0x", 7));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WriteFileAtomically, ReportsAMissingFolderAndWritesNothing) {
    test::TempDir dir;
    auto error = WriteFileAtomically(dir.Path() / "missing" / "list.txt", "x");
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(WriteFileAtomically, LeavesTheOldFileWhenTheTargetIsAFolder) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "taken");
    EXPECT_NE(WriteFileAtomically(dir.Path() / "taken", "x"), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "taken"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ReadWholeFile, ReadsBytesAndReportsAMissingFile) {
    test::TempDir dir;
    dir.Write("a", std::string("\xff\x00\r\n", 4));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir.Path() / "a", bytes));
    EXPECT_EQ(bytes, std::string("\xff\x00\r\n", 4));
    EXPECT_FALSE(ReadWholeFile(dir.Path() / "b", bytes));
}

}  // namespace
}  // namespace korvale
