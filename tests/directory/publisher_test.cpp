/*
 * Checks the publisher that turns a catalogue and an optional release into files under one folder:
 * four lists, each with a gzip copy, one logo file per catalogue logo, and the installer with its
 * signature. The fixture publishes into a temporary folder. It can push every file's date far into
 * the past and then list the files whose date moved, so a test can tell which files a second
 * publish rewrote. The tests cover the first write, a repeat with no change, rewrites limited to
 * changed files, dates that must move forward, removal of stale logos, and refused or absent
 * releases.
 */
#include "publisher.h"

#include <map>

#include <gtest/gtest.h>

#include "gzip_bytes.h"
#include "list_texts.h"
#include "temp_dir.h"

namespace korvale::directory {
namespace {

namespace fs = std::filesystem;

// Two stations in one area, and only the second is recommended, so changing the first must leave
// the recommended list alone; the first also has one alternative address.
Catalogue SmallCatalogue() {
    Catalogue c;
    c.areas = {{2001, "中央", "State", 0}};
    c.stations = {{100001, "一", "One", 1, 1, "http://h/1", 0, 9, 0, 0, 2001},
                  {100002, "二", "Two", 1, 1, "http://h/2", 0, 3, 0, 0, 2001}};
    c.recommended = {100002};
    c.altUrls = {{100001, "http://h/1b"}};
    c.logos = {{100001, "GIF89a-one"}, {100002, "GIF89a-two"}};
    return c;
}

const Release kRelease{7002, "korvale-setup-7002.exe", "installer bytes", "signature bytes"};

class PublisherTest : public ::testing::Test {
  protected:
    // The release defaults to kRelease; passing nullopt publishes without one.
    Result<PublishReport> PublishNow(const Catalogue& c,
                                     const std::optional<Release>& r = kRelease) {
        return Publish(c, r, dir.Path());
    }

    // Sets every published file's date far into the past, so that a rewrite
    // shows however fast the test runs.
    void AgeEveryFile() {
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
            if (entry.is_regular_file())
                fs::last_write_time(entry.path(), kOld);
        }
    }

    // The files whose date is no longer the aged one.
    std::vector<std::string> Rewritten() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
            if (entry.is_regular_file() && fs::last_write_time(entry.path()) != kOld)
                names.push_back(fs::relative(entry.path(), dir.Path()).string());
        }
        // Sorted so that the result can be compared directly with the case lists, which are
        // written in name order.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    // 400 days back, far enough that any write during the test leaves a different date.
    const fs::file_time_type kOld = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
};

TEST_F(PublisherTest, WritesTheListsLogosAndTheNewestInstallerWithItsSignature) {
    auto report = PublishNow(SmallCatalogue());
    ASSERT_TRUE(report) << report.message();
    // Twelve files: four lists, their four .gz copies, two logos, the installer and its signature.
    EXPECT_EQ(report->written, 12u);
    EXPECT_EQ(dir.Read("lists/area.txt"), "2001|\xD6\xD0\xD1\xEB|State|0\n");
    EXPECT_EQ(dir.Read("lists/recommend.txt"), "100002|\xB6\xFE|Two|1|1|http://h/2|0|3|0|0|2001\n");
    EXPECT_EQ(dir.Read("lists/channel.txt"),
              "100001|\xD2\xBB|One|1|1|http://h/1|0|9|0|0|2001\n"
              "100002|\xB6\xFE|Two|1|1|http://h/2|0|3|0|0|2001\n");
    // The alternatives list opens with a header line ended by CRLF, while each data line ends in a
    // bare LF.
    EXPECT_EQ(dir.Read("lists/alt.txt"), "id|url\r\n100001|http://h/1b\n");
    EXPECT_EQ(dir.Read("logo/100002.gif"), "GIF89a-two");
    EXPECT_EQ(dir.Read("update/korvale-setup-7002.exe"), "installer bytes");
    EXPECT_EQ(dir.Read("update/korvale-setup-7002.exe.sig"), "signature bytes");
    // Each .gz copy must unzip to exactly the plain list beside it.
    for (const char* list :
         {"lists/area.txt", "lists/recommend.txt", "lists/channel.txt", "lists/alt.txt"}) {
        auto unzipped = GunzipBytes(dir.Read(std::string(list) + ".gz"));
        ASSERT_TRUE(unzipped) << list;
        EXPECT_EQ(*unzipped, dir.Read(list)) << list;
    }
}

TEST_F(PublisherTest, PublishingAgainWithoutAChangeTouchesNoFile) {
    ASSERT_TRUE(PublishNow(SmallCatalogue()));
    AgeEveryFile();
    auto report = PublishNow(SmallCatalogue());
    ASSERT_TRUE(report) << report.message();
    EXPECT_EQ(report->written, 0u);
    // All twelve files count as unchanged, and the aged dates show that none was rewritten even
    // with identical bytes.
    EXPECT_EQ(report->unchanged, 12u);
    EXPECT_EQ(Rewritten(), std::vector<std::string>{});
}

TEST_F(PublisherTest, AChangeRewritesOnlyTheFilesItShowsIn) {
    struct Case {
        const char* name;
        void (*change)(Catalogue&);
        std::vector<std::string> rewritten;
    };
    const Case cases[] = {
        {"a station that is not recommended",
         [](Catalogue& c) { c.stations[0].url = "http://h/1-new"; },
         {"lists/channel.txt", "lists/channel.txt.gz"}},
        {"a recommended station",
         [](Catalogue& c) { c.stations[1].userNum = 4; },
         {"lists/channel.txt", "lists/channel.txt.gz", "lists/recommend.txt",
          "lists/recommend.txt.gz"}},
        {"an area",
         [](Catalogue& c) { c.areas[0].nameEn = "Centre"; },
         {"lists/area.txt", "lists/area.txt.gz"}},
        {"an alternative address",
         [](Catalogue& c) { c.altUrls.emplace_back(100002, "http://h/2b"); },
         {"lists/alt.txt", "lists/alt.txt.gz"}},
        {"a logo", [](Catalogue& c) { c.logos[100001] = "GIF89a-new"; }, {"logo/100001.gif"}},
    };
    for (const auto& test : cases) {
        // Publishing the unchanged catalogue first undoes the previous case's change in the shared
        // folder, so every case starts from the same files before they are aged.
        ASSERT_TRUE(PublishNow(SmallCatalogue()));
        AgeEveryFile();
        auto changed = SmallCatalogue();
        test.change(changed);
        auto report = PublishNow(changed);
        ASSERT_TRUE(report) << report.message();
        EXPECT_EQ(Rewritten(), test.rewritten) << test.name;
        EXPECT_EQ(report->written, test.rewritten.size()) << test.name;
    }
}

TEST_F(PublisherTest, AChangeOfTheSameSizeWithinASecondStillGetsANewerDate) {
    // nginx's ETag is the size and the date in whole seconds: a change that
    // keeps both would be answered 304 to clients holding the old bytes.
    using std::chrono::floor;
    using std::chrono::seconds;
    const auto list = dir.Path() / "lists" / "channel.txt";
    ASSERT_TRUE(PublishNow(SmallCatalogue()));
    // A whole second one hour ahead, so a publisher that only stamped the current time would leave
    // an older date.
    const auto future = floor<seconds>(fs::file_time_type::clock::now()) + std::chrono::hours(1);
    fs::last_write_time(list, future);  // later than any write this test makes
    const auto size = fs::file_size(list);

    auto changed = SmallCatalogue();
    changed.stations[0].url.back() ^= 1;  // same length, other bytes
    ASSERT_TRUE(PublishNow(changed));
    EXPECT_EQ(fs::file_size(list), size);
    // The new date must pass the future one in whole seconds, so a changed file's date has to move
    // past its old date, not merely to the clock's time.
    EXPECT_GT(floor<seconds>(fs::last_write_time(list)), future);
}

TEST_F(PublisherTest, LogosOfRemovedStationsGoButOtherFilesStay) {
    ASSERT_TRUE(PublishNow(SmallCatalogue()));
    dir.Write("logo/default.gif", "kept");
    // Neither this overlong digit name nor default.gif is a logo the publisher wrote, so both must
    // survive.
    dir.Write("logo/99999999999999999999999.gif", "kept, not a station id we publish");
    auto smaller = SmallCatalogue();
    smaller.logos.erase(100002);
    auto report = PublishNow(smaller);
    ASSERT_TRUE(report);
    // Only the logo of the station removed from the catalogue's logos is deleted.
    EXPECT_EQ(report->removed, 1u);
    EXPECT_FALSE(dir.Exists("logo/100002.gif"));
    EXPECT_TRUE(dir.Exists("logo/100001.gif"));
    EXPECT_TRUE(dir.Exists("logo/default.gif"));
    EXPECT_TRUE(dir.Exists("logo/99999999999999999999999.gif"));
}

TEST_F(PublisherTest, AReleaseWhoseNameWouldLeaveTheFolderIsRefused) {
    auto bad = kRelease;
    bad.fileName = "../outside.exe";
    EXPECT_FALSE(PublishNow(SmallCatalogue(), bad));
    // The refusal must come before anything is written beside the published folder.
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "outside.exe"));
}

TEST_F(PublisherTest, WithoutAReleaseNothingIsWrittenForUpdates) {
    ASSERT_TRUE(PublishNow(SmallCatalogue(), std::nullopt));
    EXPECT_FALSE(dir.Exists("update"));
}

}  // namespace
}  // namespace korvale::directory
