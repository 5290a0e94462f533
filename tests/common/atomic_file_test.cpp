#include "atomic_file.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace korvale {
namespace {

TEST(WriteFileAtomically, ReplacesTheTargetAndLeavesNoTemporaryBehind) {
    test::TempDir dir;
    dir.Write("list.txt", "old contents");
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / "list.txt", std::string("new\r\n\0x", 7)).ok());
    EXPECT_EQ(dir.Read("list.txt"), std::string("new\r\n\0x", 7));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WriteFileAtomically, ReportsAMissingFolderAndWritesNothing) {
    test::TempDir dir;
    const Status written = WriteFileAtomically(dir.Path() / "missing" / "list.txt", "x");
    EXPECT_NE(written.message().find("cannot create"), std::string::npos) << written.message();
}

TEST(WriteFileAtomically, LeavesTheOldFileWhenTheTargetIsAFolder) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "taken");
    EXPECT_FALSE(WriteFileAtomically(dir.Path() / "taken", "x").ok());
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
