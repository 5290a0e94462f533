/*
 * Tests the file layer the lists are saved through. WriteFileAtomically replaces a file whole by
 * way of a temporary beside it, and ReadWholeFile reads raw bytes. A write killed partway leaves
 * the old target and one temporary that IsWriterTemporaryName recognises, and
 * RemoveLeftoverTemporaries deletes such files only once they are over a minute old. Further tests
 * cover owner-only permissions from WritePrivateFileAtomically, the errors RenameDurably reports,
 * and a full disk mounted by RunOnSmallDisk.
 */
#include "atomic_file.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "small_disk.h"
#include "temp_dir.h"

namespace korvale {
namespace {

TEST(WriteFileAtomically, ReplacesTheTargetAndLeavesNoTemporaryBehind) {
    test::TempDir dir;
    dir.Write("list.txt", "old contents");
    // The length of 7 keeps the embedded NUL, so the write must carry binary bytes unchanged.
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / "list.txt", std::string("new\r\n\0x", 7)).ok());
    EXPECT_EQ(dir.Read("list.txt"), std::string("new\r\n\0x", 7));
    // A single entry means the temporary was renamed into place, not left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WriteFileAtomically, ReportsAMissingFolderAndWritesNothing) {
    test::TempDir dir;
    const Status written = WriteFileAtomically(dir.Path() / "missing" / "list.txt", "x");
    // The error text says which step failed, here the creation of the temporary.
    EXPECT_NE(written.message().find("cannot create"), std::string::npos) << written.message();
}

TEST(WriteFileAtomically, LeavesTheOldFileWhenTheTargetIsAFolder) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "taken");
    EXPECT_FALSE(WriteFileAtomically(dir.Path() / "taken", "x").ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "taken"));
    // The folder survives the failed rename and no temporary is left, so the folder holds one
    // entry.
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

namespace korvale {
namespace {

namespace fs = std::filesystem;

std::size_t FilesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

void SetAge(const fs::path& file, std::chrono::seconds age) {
    // Backdates the modification time, which is what the cleanup judges age by.
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

TEST(WriteFileAtomically, NamesItsTemporaryFilesSoThatTheyCanBeToldApart) {
    struct Case {
        const char* name;
        bool writers;
    };
    // A writer's name is a non-empty name, then ".tmp", then one to six digits. So "012345" is
    // accepted, while seven digits, no digits, "x1", a trailing letter, or nothing before ".tmp"
    // are rejected.
    const Case cases[] = {
        {"favor_list.txt.tmp012345", true}, {"channel_list.txt.tmp7", true},
        {"100001.gif.tmp999999", true},     {".tmp123", false},
        {"favor_list.txt.tmp", false},      {"favor_list.txt.tmp1234567", false},
        {"favor_list.txt.tmpx1", false},    {"notes.tmp12a", false},
        {"favor_list.damaged", false},      {"favor_list.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWriterTemporaryName(c.name), c.writers) << c.name;
}

TEST(WriteFileAtomically, AWriteKilledHalfWayLeavesTheTargetWholeAndATemporaryTheStartRemoves) {
    test::TempDir dir;
    dir.Write("favor_list.txt", "id\r\n0\r\n100001\r\n");
    // A child killed in the middle of its write: the file size limit ends it
    // with SIGXFSZ once 1000 bytes are on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With a limit of 1000 bytes, writing 5000 crosses it. The kernel then raises SIGXFSZ,
        // whose default action kills the child before the rename.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        (void)WriteFileAtomically(dir.Path() / "favor_list.txt", std::string(5000, '1'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die from that signal and not reach _exit.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100001\r\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename() != "favor_list.txt")
            left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with("favor_list.txt.tmp")) << left[0];
    EXPECT_TRUE(IsWriterTemporaryName(left[0])) << left[0];

    // The temporary is still fresh, so it could belong to a write in progress and is kept.
    EXPECT_EQ(RemoveLeftoverTemporaries(dir.Path()), 0u);  // it may be a write under way
    // 61 seconds is just over the one-minute age limit.
    SetAge(dir.Path() / left[0], std::chrono::seconds(61));
    EXPECT_EQ(RemoveLeftoverTemporaries(dir.Path()), 1u);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(RemoveLeftoverTemporaries, RemovesOnlyTheWritersFilesOlderThanAMinute) {
    test::TempDir dir;
    const std::chrono::seconds twoMinutes(120);
    for (const char* name : {"favor_list.txt.tmp000123", "channel_list.txt.tmp42"}) {
        dir.Write(name, "left by a killed write");
        SetAge(dir.Path() / name, twoMinutes);
    }
    // This name has the writer's form but is too young to remove.
    dir.Write("tmpId.txt.tmp555555", "a write under way");  // young: kept
    for (const char* name : {"favor_list.txt", "favor_list.damaged", "mine.tmp", "mine.tmpa1"}) {
        dir.Write(name, "not the writer's");
        SetAge(dir.Path() / name, twoMinutes);
    }
    // The folder has a writer-style name and is old, yet it must be kept.
    fs::create_directory(dir.Path() / "folder.tmp12");
    fs::create_symlink(dir.Path() / "favor_list.txt", dir.Path() / "link.tmp13");
    SetAge(dir.Path() / "folder.tmp12", twoMinutes);

    EXPECT_EQ(RemoveLeftoverTemporaries(dir.Path()), 2u);
    EXPECT_FALSE(dir.Exists("favor_list.txt.tmp000123"));
    EXPECT_FALSE(dir.Exists("channel_list.txt.tmp42"));
    for (const char* kept : {"tmpId.txt.tmp555555", "favor_list.txt", "favor_list.damaged",
                             "mine.tmp", "mine.tmpa1", "folder.tmp12", "link.tmp13"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.Path() / kept))) << kept;
    // Keeping the link also left its target untouched.
    EXPECT_EQ(dir.Read("favor_list.txt"), "not the writer's");
}

TEST(RemoveLeftoverTemporaries, ReportsNothingForAMissingFolder) {
    test::TempDir dir;
    EXPECT_EQ(RemoveLeftoverTemporaries(dir.Path() / "absent"), 0u);
}

TEST(WritePrivateFileAtomically, CreatesTheFileForItsOwnerOnly) {
    test::TempDir dir;
    // A umask of 0 makes the permissions below exactly those the functions request: 0644 for a
    // shared file and 0600 for a private one.
    const auto oldMask = ::umask(0);
    const Status shared = WriteFileAtomically(dir.Path() / "list.txt", "a");
    const Status secret = WritePrivateFileAtomically(dir.Path() / "account.key", "b");
    ::umask(oldMask);
    ASSERT_TRUE(shared.ok() && secret.ok());
    EXPECT_EQ(fs::status(dir.Path() / "account.key").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir.Path() / "list.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(dir.Read("account.key"), "b");
}

TEST(RenameDurably, ReplacesTheTargetOrSaysWhyNot) {
    test::TempDir dir;
    dir.Write("a", "new");
    dir.Write("b", "old");
    ASSERT_TRUE(RenameDurably(dir.Path() / "a", dir.Path() / "b").ok());
    EXPECT_EQ(dir.Read("b"), "new");
    // The source is already gone after the first rename, so ENOENT is reported, and the message
    // names the target path.
    const Status missing = RenameDurably(dir.Path() / "a", dir.Path() / "b");
    EXPECT_NE(missing.message().find((dir.Path() / "b").string()), std::string::npos);
    EXPECT_EQ(missing.errorNumber(), ENOENT);
    EXPECT_FALSE(IsNoSpace(missing));
}

TEST(WriteFileAtomically, OnAFullDiskSaysSoAndLeavesTheOldFileWhole) {
    // A 64 KiB disk is filled before the write. The lambda returns the whole outcome as one
    // string, and the report is empty when no such disk could be mounted.
    const auto report = test::RunOnSmallDisk(64 * 1024, [](const fs::path& disk) {
        { std::ofstream(disk / "favor_list.txt") << "id\r\n0\r\n100001\r\n"; }
        test::FillDisk(disk / "filler");
        const Status written =
            WriteFileAtomically(disk / "favor_list.txt", std::string(20000, '1'));
        std::ifstream in(disk / "favor_list.txt", std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), {});
        return std::string(IsNoSpace(written) ? "no space" : "other: " + written.message()) + "|" +
               kept + "|" + std::to_string(FilesIn(disk)) + "|" +
               (written.message().find("favor_list.txt") != std::string::npos ? "named" : "");
    });
    if (!report)
        GTEST_SKIP() << "no small disk can be mounted here";
    // The two files are favor_list.txt and the filler, so no temporary is left. "named" means the
    // error mentions the file.
    EXPECT_EQ(*report, "no space|id\r\n0\r\n100001\r\n|2|named");
}

}  // namespace
}  // namespace korvale
