#include "account_file.h"

#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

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

TEST(AccountFile, IsReadableAndWritableByItsOwnerAloneWhateverTheUmask) {
    test::TempDir dir;
    const auto path = AccountFilePath(dir.Slashed());
    const mode_t saved = ::umask(0);
    const Status written = WriteAccountFile(path, "u1001", "p2002");
    ::umask(saved);
    ASSERT_TRUE(written.ok());
    // The target is the renamed temporary file, so this is the mode it was created with.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(AccountFile, DamageIsEverythingThisProgramCouldNotHaveWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"as written", "u1001\r\np2002\r\n7001\r\n6008", false},
        {"empty values after a failed first request", "\r\n\r\n7001\r\n6008", false},
        {"LF line ends and a last line end", "u\np\n7000\n6008\n", false},
        {"two lines", "u9\r\np9\r\n", false},
        {"three lines", "u9\r\np9\r\n7001", false},
        {"punctuation the server may use", "a-b_c.d~e!$\r\n@#%^&*()+=", false},
        {"empty file", "", true},
        {"a line end alone", "\r\n", true},
        {"one line", "u1001", true},
        {"five lines", "u\r\np\r\n7001\r\n6008\r\nextra", true},
        {"a space", "u 1\r\np\r\n7001\r\n6008", true},
        {"a CR inside a value", "u\r\r\np\r\n7001\r\n6008", true},
        {"a NUL byte", std::string("u\0\r\np\r\n7001\r\n6008", 17), true},
        {"GBK bytes", "\xd5\xcb\xba\xc5\r\np\r\n7001\r\n6008", true},
        {"a tab", "u\tx\r\np", true},
        {"too large", std::string(2000, 'a') + "\r\np", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountFileDamage(c.bytes).has_value(), c.damaged) << c.name;
}

TEST(AccountFile, LoadsASoundFileDamagedOnesAndAMissingOne) {
    test::TempDir dir;
    const auto path = AccountFilePath(dir.Slashed());
    EXPECT_EQ(LoadAccountFile(path).state, StoredAccountState::Missing);

    dir.Write("8020_idpwd.key", "u1\r\n\xff\xfe\r\n7001\r\n6008");
    const auto damaged = LoadAccountFile(path);
    EXPECT_EQ(damaged.state, StoredAccountState::Damaged);
    EXPECT_EQ(damaged.account, AccountFile{});
    EXPECT_NE(damaged.why.find("line 2"), std::string::npos) << damaged.why;

    // Written by an older version, readable by everyone: kept, but made private.
    dir.Write("8020_idpwd.key", "u1\r\np1\r\n7000\r\n6008");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const auto sound = LoadAccountFile(path);
    EXPECT_EQ(sound.state, StoredAccountState::Sound);
    EXPECT_EQ(sound.account, (AccountFile{"u1", "p1", "7000", "6008"}));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(LoadAccountFile(path).state, StoredAccountState::Unreadable);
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
