/*
 * Tests how damaged catalogue list files are told apart from usable ones and dealt with.
 * CheckListFile rates a file as Sound, Damaged or Missing against what each list needs, and
 * MoveAside keeps every damaged copy under a fresh name. RepairFavourites moves a damaged
 * favourites file aside and writes kFavouritesFirstWritten in its place, and RestoreKeptFavourites
 * puts a kept favor_list.old back. One table of damaged shapes drives both the rating and the
 * repair tests. The file also checks that favourites refuse ids that are not plain digits and what
 * text file failures produce, including a full-disk restore run on a small mounted disk when one
 * can be had.
 */
#include "damaged_files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomic_file.h"
#include "catalogue_files.h"
#include "catalogue_table.h"
#include "favourites_repair.h"
#include "file_messages.h"
#include "gbk_text.h"
#include "sample_catalogue.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The eleven-column station header, ending in CRLF. Well-formed rows built on it below have eleven
// fields.
const std::string kStationHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n";

// The damaged shapes a list file was found in, each with the verdict for a
// station list, an area list, a type list and the favourites.
struct Damage {
    // Label printed with a failing expectation to tell which shape went wrong.
    const char* what;
    std::string station, area, type, favourites;
    // True where CheckListFile must answer Damaged for that list, false where it must answer
    // Sound.
    bool stationDamaged, areaDamaged, typeDamaged, favouritesDamaged;
};

// Empty, headerless, garbage and bad-GBK headers are Damaged for every list. Truncated rows, bad
// GBK inside a row and wrong field counts are Sound for every list. A header without rows, or rows
// whose ids are empty or not digits, is Damaged for the three catalogue lists but Sound for the
// favourites.
std::vector<Damage> Damages() {
    // The length 16 is given so that the leading zero byte and everything after it stay in the
    // string.
    const std::string garbage("\x00\xff\xfe|\x81\r\n\x7f\x80\x80|||\n\xff", 16);
    return {
        {"empty", "", "", "", "", true, true, true, true},
        {"truncated in the header", "id|name|na", "id|na", "i", "i", true, true, true, true},
        {"truncated in a row", kStationHeader + "100001|CNR|State|4|1|http://a/|0|9|0|0|20",
         "id|name|name_en|parent\r\n2001|x|State|0\n2002|B", "id|name|name_en\r\n1|m|Mus",
         "id\r\n0\r\n1000", false, false, false, false},
        {"headerless", "100001|CNR|State|4|1|http://a/|0|9|0|0|2001\n", "2001|x|State|0\n",
         "1|m|Music\r\n", "0\r\n100001\r\n", true, true, true, true},
        {"garbage", garbage, garbage, garbage, garbage, true, true, true, true},
        {"header without rows", kStationHeader, "id|name|name_en|parent\r\n", "id|name|name_en\r\n",
         "id\r\n", true, true, true, false},
        {"rows without any id", kStationHeader + "|CNR\n|x\n", "id|name|name_en|parent\r\nx|y\n",
         "id|name|name_en\r\nabc|m|M\r\n", "id\r\nabc\r\n", true, true, true, false},
        {"invalid GBK in the header", "i\xff|name\r\n1|a\n", "\xff\xfe\r\n1\n", "\x81\r\n1\r\n",
         "\x81\x30\r\n0\r\n", true, true, true, true},
        {"invalid GBK in a row", kStationHeader + "100001|\xff\xff|x|4|1|http://a/|0|9|0|0|2001\n",
         "id|name|name_en|parent\r\n2001|\x81|S|0\n", "id|name|name_en\r\n1|\xff|M\r\n",
         "id\r\n0\r\n\xff\r\n", false, false, false, false},
        {"too few fields", kStationHeader + "100001|CNR\n", "id|name|name_en|parent\r\n2001\n",
         "id|name|name_en\r\n1\r\n", "id\r\n0\r\n", false, false, false, false},
        {"too many fields", kStationHeader + "100001|a|b|4|1|u|0|9|0|0|2001|x|y\n",
         "id|name|name_en|parent\r\n2001|a|b|0|9|9\n", "id|name|name_en\r\n1|a|b|c\r\n",
         "id\r\n0|1|2\r\n", false, false, false, false},
    };
}

// Every shape is written to all four lists in one folder and each is checked against its own
// needs. A Damaged verdict must also give a reason that names the file.
TEST(CheckListFile, TellsDamagedListsFromListsTheReaderCopesWith) {
    TempDir dir;
    for (const auto& d : Damages()) {
        dir.Write("channel_list.txt", d.station);
        dir.Write("area_list.txt", d.area);
        dir.Write("type_list.txt", d.type);
        dir.Write("favor_list.txt", d.favourites);
        const struct {
            const char* file;
            ListNeeds needs;
            bool damaged;
        } lists[] = {
            {"channel_list.txt", StationListNeeds(), d.stationDamaged},
            {"area_list.txt", AreaListNeeds(), d.areaDamaged},
            {"type_list.txt", TypeListNeeds(), d.typeDamaged},
            {"favor_list.txt", FavouritesNeeds(), d.favouritesDamaged},
        };
        for (const auto& list : lists) {
            const ListCheck check = CheckListFile(dir.Path() / list.file, list.needs);
            EXPECT_EQ(check.shape, list.damaged ? ListShape::Damaged : ListShape::Sound)
                << d.what << ": " << list.file;
            if (list.damaged) {
                EXPECT_NE(check.reason.find(list.file), std::string::npos) << check.reason;
            }
        }
    }
}

// The sample lists are Sound. A path that does not exist is Missing rather than Damaged, and a
// folder standing where a list should be is Damaged.
TEST(CheckListFile, KnowsTheSampleListsAsSoundAndMissingOrFolderListsApart) {
    TempDir dir;
    test::WriteSampleCatalogue(dir);
    EXPECT_EQ(CheckListFile(dir.Path() / "channel_list.txt", StationListNeeds()).shape,
              ListShape::Sound);
    EXPECT_EQ(CheckListFile(dir.Path() / "area_list.txt", AreaListNeeds()).shape, ListShape::Sound);
    EXPECT_EQ(CheckListFile(dir.Path() / "type_list.txt", TypeListNeeds()).shape, ListShape::Sound);
    EXPECT_EQ(CheckListFile(dir.Path() / "favor_list.txt", FavouritesNeeds()).shape,
              ListShape::Sound);
    EXPECT_EQ(CheckListFile(dir.Path() / "absent.txt", TypeListNeeds()).shape, ListShape::Missing);
    fs::create_directory(dir.Path() / "folder.txt");
    EXPECT_EQ(CheckListFile(dir.Path() / "folder.txt", TypeListNeeds()).shape, ListShape::Damaged);
}

// The first copy replaces the .txt extension with .damaged, and later copies get .damaged.2 and
// .damaged.3, so no earlier copy is overwritten. The original name is gone after each move.
TEST(MoveAside, KeepsEveryDamagedCopyUnderItsOwnName) {
    TempDir dir;
    for (const char* bytes : {"first", "second", "third"}) {
        dir.Write("favor_list.txt", bytes);
        ASSERT_TRUE(MoveAside(dir.Path() / "favor_list.txt").ok());
        EXPECT_FALSE(dir.Exists("favor_list.txt"));
    }
    EXPECT_EQ(dir.Read("favor_list.damaged"), "first");
    EXPECT_EQ(dir.Read("favor_list.damaged.2"), "second");
    EXPECT_EQ(dir.Read("favor_list.damaged.3"), "third");
    EXPECT_EQ(DamagedCopyName(dir.Path() / "channel_list.txt"),
              dir.Path() / "channel_list.damaged");
}

// For a Sound shape, the file is left byte for byte, there is no copy and the result is empty. For
// a Damaged one, the old bytes move to favor_list.damaged and a fresh file is written. A table
// opened on the fresh file can append at once, which the file contents then show.
TEST(RepairFavourites, MovesADamagedFileAsideAndAddingWorksAtOnce) {
    for (const auto& d : Damages()) {
        TempDir dir;
        dir.Write("favor_list.txt", d.favourites);
        const auto repair = RepairFavourites(dir.Path());
        ASSERT_TRUE(repair.ok()) << d.what << ": " << repair.message();
        if (!d.favouritesDamaged) {
            EXPECT_FALSE(repair->has_value()) << d.what;
            EXPECT_EQ(dir.Read("favor_list.txt"), d.favourites) << d.what;
            EXPECT_FALSE(dir.Exists("favor_list.damaged")) << d.what;
            continue;
        }
        ASSERT_TRUE(repair->has_value()) << d.what;
        EXPECT_EQ((*repair)->file, dir.Path() / "favor_list.txt");
        EXPECT_EQ((*repair)->keptAs, dir.Path() / "favor_list.damaged");
        EXPECT_EQ(dir.Read("favor_list.damaged"), d.favourites) << d.what;
        EXPECT_EQ(dir.Read("favor_list.txt"), kFavouritesFirstWritten) << d.what;

        CatalogueTable favourites("favor_list.txt");
        ASSERT_TRUE(favourites.Open(dir.Path()).ok()) << d.what;
        ASSERT_TRUE(favourites.AppendRow("id", "100003").ok()) << d.what;
        EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100003\r\n") << d.what;
    }
}

// A missing file is written fresh, but the result holds no repair, since nothing was moved aside.
TEST(RepairFavourites, WritesAMissingFileAfreshWithoutCallingItARepair) {
    TempDir dir;
    const auto repair = RepairFavourites(dir.Path());
    ASSERT_TRUE(repair.ok());
    EXPECT_FALSE(repair->has_value());
    EXPECT_EQ(dir.Read("favor_list.txt"), kFavouritesFirstWritten);
}

// A folder in the file's place is moved aside whole, contents included, and a fresh file is
// written.
TEST(RepairFavourites, AFolderInPlaceOfTheFileIsKeptAsideToo) {
    TempDir dir;
    fs::create_directories(dir.Path() / "favor_list.txt" / "inside");
    const auto repair = RepairFavourites(dir.Path());
    ASSERT_TRUE(repair.ok()) << repair.message();
    ASSERT_TRUE(repair->has_value());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "favor_list.damaged" / "inside"));
    EXPECT_EQ(dir.Read("favor_list.txt"), kFavouritesFirstWritten);
}

// Ids with letters, a sign, surrounding spaces or non-ASCII characters are refused by both
// AppendFavourite and AppendRow. The file and the table's single row stay as they were, while a
// plain digit id is accepted.
TEST(Favourites, RowsWhoseIdIsNoStationIdAreNeverStored) {
    TempDir dir;
    dir.Write("favor_list.txt", kFavouritesFirstWritten);
    CatalogueTable favourites("favor_list.txt");
    ASSERT_TRUE(favourites.Open(dir.Path()).ok());
    for (const char* id : {"abc", "12a", "-1", " 100001", "100001 ", "\xe4\xb8\xad"}) {
        EXPECT_FALSE(AppendFavourite(dir.Path(), id).ok()) << id;
        EXPECT_FALSE(favourites.AppendRow("id", id).ok()) << id;
    }
    EXPECT_EQ(dir.Read("favor_list.txt"), kFavouritesFirstWritten);
    EXPECT_EQ(favourites.RowCount(), 1u);
    EXPECT_TRUE(AppendFavourite(dir.Path(), "100001").ok());
}

// With no favor_list.old the result is false and the file is untouched. With one, its bytes
// replace favor_list.txt, the .old file is removed and the result is true.
TEST(RestoreKeptFavourites, PutsTheKeptCopyBackOnceAndOnlyWhenThereIsOne) {
    TempDir dir;
    dir.Write("favor_list.txt", kFavouritesFirstWritten);
    auto restored = RestoreKeptFavourites(dir.Path());
    ASSERT_TRUE(restored.ok());
    EXPECT_FALSE(*restored);
    EXPECT_EQ(dir.Read("favor_list.txt"), kFavouritesFirstWritten);

    dir.Write("favor_list.old", "id\r\n0\r\n100002\r\n");
    restored = RestoreKeptFavourites(dir.Path());
    ASSERT_TRUE(restored.ok()) << restored.message();
    EXPECT_TRUE(*restored);
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100002\r\n");
    EXPECT_FALSE(dir.Exists("favor_list.old"));
}

// kFavouritesFirstWritten followed by count consecutive ids from 100001, each ending in CRLF;
// count 696 runs to 100696.
std::string ManyFavourites(int count) {
    std::string text(kFavouritesFirstWritten);
    for (int i = 0; i < count; ++i)
        text += std::to_string(100001 + i) + "\r\n";
    return text;
}

// The disk is filled after both files are written, so the restore finds no room. The report joins
// the outcome, whether it was a no-space error, whether each file is unchanged, the file count,
// the message and the disk path with "|", so one comparison checks them all. A count of 3 means
// the two lists plus the filler, so no stray temporary file remains.
TEST(RestoreKeptFavourites, OnAFullDiskKeepsBothFilesWholeAndSaysSo) {
    // The probe's case: 696 favourites kept across an update, a disk with no
    // room left for them.
    const std::string kept = ManyFavourites(696);
    const std::string current = ManyFavourites(3);
    const auto report = test::RunOnSmallDisk(64 * 1024, [&](const fs::path& disk) {
        std::ofstream(disk / "favor_list.old", std::ios::binary) << kept;
        std::ofstream(disk / "favor_list.txt", std::ios::binary) << current;
        test::FillDisk(disk / "filler");
        const auto restored = RestoreKeptFavourites(disk);
        std::string txt, old;
        (void)ReadWholeFile(disk / "favor_list.txt", txt);
        (void)ReadWholeFile(disk / "favor_list.old", old);
        const std::size_t files = static_cast<std::size_t>(
            std::distance(fs::directory_iterator(disk), fs::directory_iterator()));
        return std::string(restored.ok() ? "restored" : "failed") + "|" +
               (IsNoSpace(restored.status()) ? "no space" : restored.message()) + "|" +
               (txt == current ? "txt whole" : "txt changed") + "|" +
               (old == kept ? "old kept" : "old lost") + "|" + std::to_string(files) + "|" +
               FileFailureText("收藏频道恢复失败", disk / "favor_list.old", restored.status()) +
               "|" + disk.string();
    });
    // An empty report means no small disk could be mounted, so the test is skipped rather than
    // failed.
    if (!report)
        GTEST_SKIP() << "no small disk can be mounted here";
    // The mount path differs between runs, so it is taken from after the last "|" and built into
    // the expected text.
    const auto disk = report->substr(report->rfind('|') + 1);
    EXPECT_EQ(*report, "failed|no space|txt whole|old kept|3|磁盘空间不足：" + disk + "/|" + disk);
}

// For an access error or a status with no error number, the text is the prefix, a full-width colon
// and the file path. For ENOSPC or EDQUOT it is the no-space text naming the file's folder with a
// trailing slash.
TEST(FileMessages, NameTheFileOrForAFullDiskTheFolder) {
    const fs::path file = "/home/a/.local/share/korvale/kor/tmpId.txt";
    EXPECT_EQ(FileFailureText("播放列表保存失败", file, Status::SystemError("x", EACCES)),
              "播放列表保存失败：/home/a/.local/share/korvale/kor/tmpId.txt");
    EXPECT_EQ(FileFailureText("播放列表保存失败", file, Status::Error("no number")),
              "播放列表保存失败：/home/a/.local/share/korvale/kor/tmpId.txt");
    for (int full : {ENOSPC, EDQUOT}) {
        EXPECT_EQ(FileFailureText("播放列表保存失败", file, Status::SystemError("x", full)),
                  "磁盘空间不足：/home/a/.local/share/korvale/kor/");
    }
    // The repair message must name both the original and the kept path and contain the fixed
    // marker word.
    const auto repaired = FavouritesRepairedText("/d/favor_list.txt", "/d/favor_list.damaged");
    EXPECT_NE(repaired.find("/d/favor_list.txt"), std::string::npos);
    EXPECT_NE(repaired.find("/d/favor_list.damaged"), std::string::npos);
    EXPECT_NE(repaired.find("已损坏"), std::string::npos);
}

}  // namespace
}  // namespace korvale
