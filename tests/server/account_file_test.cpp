#include "account_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace korvale {
namespace {

TEST(AccountFile, IsWrittenAsFourLinesWithoutAFinalLineEnd) {
    test::TempDir dir;
    const auto path = AccountFilePath(dir.Slashed());
    ASSERT_TRUE(WriteAccountFile(path, "u1001", "p2002").ok());
    EXPECT_EQ(dir.Read("8020_idpwd.key"), "u1001\r\np2002\r\n7001\r\n6008");
    ASSERT_TRUE(WriteAccountFile(path, "", "").ok());
    EXPECT_EQ(dir.Read("8020_idpwd.key"), "\r\n\r\n7001\r\n6008");
}

TEST(AccountFile, ReadsFourLinesAndMissingLinesAsEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
        AccountFile expected;
    };
    const Case cases[] = {
        {"as written", "u\r\np\r\n7001\r\n6008", {"u", "p", "7001", "6008"}},
        {"LF line ends", "u\np\n7000\n6008\n", {"u", "p", "7000", "6008"}},
        {"two lines", "u\r\np\r\n", {"u", "p", "", ""}},
        {"three lines", "u\r\np\r\n7000", {"u", "p", "7000", ""}},
        {"empty file", "", {}},
        {"a CR inside a value survives", "u\r\r\np\r\n7001\r\n6008", {"u\r", "p", "7001", "6008"}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        dir.Write("8020_idpwd.key", c.bytes);
        const auto read = ReadAccountFile(AccountFilePath(dir.Slashed()));
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, c.expected) << c.name;
    }
}

TEST(AccountFile, RoundTripsValuesThatEndInCr) {
    test::TempDir dir;
    const auto path = AccountFilePath(dir.Slashed());
    ASSERT_TRUE(WriteAccountFile(path, "u\r", "p\r").ok());
    EXPECT_EQ(ReadAccountFile(path), (AccountFile{"u\r", "p\r", "7001", "6008"}));
}

TEST(AccountFile, ThatCannotBeReadGivesNothing) {
    test::TempDir dir;
    EXPECT_FALSE(ReadAccountFile(AccountFilePath(dir.Slashed())).has_value());
}

TEST(AccountFile, WriteFailureIsReportedAndLeavesNoFile) {
    test::TempDir dir;
    const auto missingFolder = dir.Slashed() + "missing/";
    EXPECT_FALSE(WriteAccountFile(AccountFilePath(missingFolder), "u", "p").ok());
    EXPECT_FALSE(std::filesystem::exists(AccountFilePath(missingFolder)));
}

TEST(ReminderMarker, IsCreatedEmptyAndDeletedWithoutComplaintWhenMissing) {
    test::TempDir dir;
    EXPECT_FALSE(ReminderMarkerExists(dir.Slashed()));
    ASSERT_TRUE(CreateReminderMarker(dir.Slashed()).ok());
    EXPECT_TRUE(dir.Exists("updateV.kor"));
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "updateV.kor"), 0u);
    EXPECT_TRUE(CreateReminderMarker(dir.Slashed()).ok());
    ASSERT_TRUE(DeleteReminderMarker(dir.Slashed()).ok());
    EXPECT_FALSE(ReminderMarkerExists(dir.Slashed()));
    EXPECT_TRUE(DeleteReminderMarker(dir.Slashed()).ok());
}

}  // namespace
}  // namespace korvale
