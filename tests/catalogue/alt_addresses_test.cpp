// The alternative address list: what is read from it, what is written, and
// which downloaded texts may replace it.

#include "alt_addresses.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue_files.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using Addresses = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Copying into a vector makes the map's iteration order part of the comparison, so the expected
// lists below are written in that order.
Addresses AsPairs(const AltAddresses& map) {
    return {map.begin(), map.end()};
}

// One parse input in GBK, the map it must produce and the notes it must record.
struct ParseCase {
    const char* name;
    std::string gbk;
    Addresses expected;
    AltListNotes notes;
};

const std::string kHeader = "id|url\r\n";

// 中文 in GBK, and the UTF-8 it reads as.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "中文";

const ParseCase kParseCases[] = {
    {"GoodRowsKeepTheirOrderPerStation",
     kHeader + "100002|http://a.example/live\n100001|https://b.example/x.m3u8\n"
               "100002|mms://c.example/s\n100002|rtmp://d.example/app\n",
     {{"100001", {"https://b.example/x.m3u8"}},
      {"100002", {"http://a.example/live", "mms://c.example/s", "rtmp://d.example/app"}}},
     {}},
    {"CrLfRowsLeaveNoCrInTheAddress",
     kHeader + "1|http://a/x\r\n1|http://b/y\r\n",
     {{"1", {"http://a/x", "http://b/y"}}},
     {}},
    {"BlankLinesAreSkippedWithoutANote",
     kHeader + "\n1|http://a\n\r\n\n2|http://b\n\n",
     {{"1", {"http://a"}}, {"2", {"http://b"}}},
     {}},
    {"TheLastRowNeedsNoLineEnd", kHeader + "1|http://a", {{"1", {"http://a"}}}, {}},
    {"TheHeaderIgnoresLetterCase", "ID|URL\n1|HTTP://a/B", {{"1", {"HTTP://a/B"}}}, {}},
    {"ABarAfterTheIdBelongsToTheAddress",
     kHeader + "1|http://a/x|y\n",
     {{"1", {"http://a/x|y"}}},
     {}},
    {"BadRowsAreSkippedAndCounted",
     kHeader + "1 http://no-bar\n"        // line 2
               "|http://empty-id\n"       // 3
               "12a|http://letters\n"     // 4
               "-1|http://sign\n"         // 5
               "7|http://kept\n"          // 6
               "8|ftp://a/b\n"            // 7
               "8|file:///etc/passwd\n"   // 8
               "8|javascript:alert(1)\n"  // 9
               "8|http://\n"              // 10
               "8|http://a\tb\n"          // 11
               "8|\n"                     // 12
               " 9|http://blank-before-id\n",
     {{"7", {"http://kept"}}},
     {.skippedRows = 11, .firstSkippedLine = 2}},
    {"AnAddressGivenTwiceIsKeptOnceInItsFirstPlace",
     kHeader + "1|http://a\n1|http://b\n1|http://a\n",
     {{"1", {"http://a", "http://b"}}},
     {.repeatedRows = 1}},
    {"GbkAddressesBecomeUtf8",
     kHeader + "5|http://h/" + kChineseGbk + ".mp3\n",
     {{"5", {"http://h/" + kChineseUtf8 + ".mp3"}}},
     {}},
    {"BytesThatAreNotGbkAreReplacedAndTheRowKept",
     kHeader + "5|http://h/\xFF\n",
     {{"5", {"http://h/\xEF\xBF\xBD"}}},
     {.replacedBytes = 1}},
    {"AFileWithoutHeaderGivesNothing", "1|http://a\n2|http://b\n", {}, {.headerMissing = true}},
    {"AnEmptyFileGivesNothing", "", {}, {.headerMissing = true}},
    {"AnHtmlPageGivesNothing",
     "<!DOCTYPE html>\r\n<html><body>id|url\n1|http://a</body></html>\n",
     {},
     {.headerMissing = true}},
    {"BinaryGarbageGivesNothing",
     std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
     {},
     {.headerMissing = true}},
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseAltListCase : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAltListCase, ReadsTheRowsAndNotesWhatWasLeftOut) {
    const auto& c = GetParam();
    const AltList list = ParseAltList(c.gbk);
    EXPECT_EQ(AsPairs(list.addresses), c.expected);
    EXPECT_EQ(list.notes.headerMissing, c.notes.headerMissing);
    EXPECT_EQ(list.notes.skippedRows, c.notes.skippedRows);
    EXPECT_EQ(list.notes.firstSkippedLine, c.notes.firstSkippedLine);
    EXPECT_EQ(list.notes.repeatedRows, c.notes.repeatedRows);
    // The replaced-byte count is compared only when the header was found.
    if (!c.notes.headerMissing) {
        EXPECT_EQ(list.notes.replacedBytes, c.notes.replacedBytes);
    }
    // Clean() must hold exactly when Describe() has nothing to say.
    EXPECT_EQ(list.notes.Clean(), list.notes.Describe().empty()) << list.notes.Describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseAltListCase, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AltListNotes, NameWhatWasLeftOutAndWhere) {
    const auto notes = ParseAltList(kHeader + "1|http://a\nx\n1|http://a\n").notes;
    const auto text = notes.Describe();
    EXPECT_NE(text.find("1 row(s)"), std::string::npos) << text;
    EXPECT_NE(text.find("line 3"), std::string::npos) << text;
    EXPECT_NE(text.find("twice"), std::string::npos) << text;
    EXPECT_NE(ParseAltList("junk").notes.Describe().find("header"), std::string::npos);
}

// The header ends in CRLF and rows end in LF. Ids are written in numeric order (99, 100009,
// 100010, where plain string order would differ), each station's addresses keep their order, and
// UTF-8 goes back to GBK.
TEST(AltListFile, WritesHeaderWithCrLfAndRowsWithLfInIdOrder) {
    const AltAddresses addresses{
        {"100010", {"http://c/1", "https://c/2"}},
        {"99", {"http://a/" + kChineseUtf8}},
        {"100009", {"rtsp://b/1"}},
    };
    EXPECT_EQ(FormatAltList(addresses), kHeader + "99|http://a/" + kChineseGbk +
                                            "\n"
                                            "100009|rtsp://b/1\n"
                                            "100010|http://c/1\n"
                                            "100010|https://c/2\n");
    EXPECT_EQ(FormatAltList({}), kHeader);
}

// Rows that ParseAltList would reject are dropped when writing: an unaccepted scheme, a line
// break, an empty address, a non-digit id or an empty id.
TEST(AltListFile, LeavesOutWhatWouldNotReadBack) {
    const AltAddresses addresses{
        {"1", {"ftp://a", "http://ok", "http://line\nbreak", ""}},
        {"1x", {"http://b"}},
        {"", {"http://c"}},
    };
    EXPECT_EQ(FormatAltList(addresses), kHeader + "1|http://ok\n");
}

// The bar inside the first address survives the round trip because only the first bar on a row
// separates the id.
TEST(AltListFile, ReadsBackWhatWasSaved) {
    test::TempDir dir;
    const auto file = dir.Path() / kAltListFile;
    const AltAddresses saved{
        {"100001", {"http://a/" + kChineseUtf8 + "?x=1|2", "mmsh://b/s"}},
        {"100002", {"https://c/live.m3u8"}},
    };
    const Status status = SaveAltList(file, saved);
    ASSERT_TRUE(status.ok()) << status.message();
    const auto loaded = LoadAltList(file);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_EQ(loaded->addresses, saved);
    EXPECT_TRUE(loaded->notes.Clean()) << loaded->notes.Describe();
    // Written whole: nothing but the list is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Saving replaces the file's entire content, so the old rows are gone.
TEST(AltListFile, ReplacesAnOlderListWhole) {
    test::TempDir dir;
    dir.Write(std::string(kAltListFile), kHeader + "1|http://old\n2|http://old\n");
    ASSERT_TRUE(SaveAltList(dir.Path() / kAltListFile, {{"3", {"http://new"}}}).ok());
    EXPECT_EQ(dir.Read(std::string(kAltListFile)), kHeader + "3|http://new\n");
}

TEST(AltListFile, SavingIntoAMissingFolderIsAnError) {
    test::TempDir dir;
    EXPECT_FALSE(SaveAltList(dir.Path() / "absent" / kAltListFile, {}).ok());
}

// Only a missing file is an error, and its message names the file. A readable page without a
// header loads as an empty list with headerMissing set.
TEST(AltListFile, OnlyAFileThatCannotBeReadIsAnError) {
    test::TempDir dir;
    const auto missing = LoadAltList(dir.Path() / kAltListFile);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find(std::string(kAltListFile)), std::string::npos);

    dir.Write(std::string(kAltListFile), "<html>gone</html>");
    const auto page = LoadAltList(dir.Path() / kAltListFile);
    ASSERT_TRUE(page.ok());
    EXPECT_TRUE(page->addresses.empty());
    EXPECT_TRUE(page->notes.headerMissing);
}

// One downloaded answer, whether it may replace the list and the text then stored.
struct DownloadCase {
    const char* name;
    std::string answer;
    bool accepted;
    std::string stored;  // when accepted
};

// Text that has the header is stored as downloaded, even with bad rows. Headerless text is
// accepted only if every row parses; the header is then prepended and a final LF added when
// missing. HTML, empty, blank-only and binary answers are refused.
const DownloadCase kDownloadCases[] = {
    {"AListWithHeaderIsStoredAsDownloaded", kHeader + "1|http://a\n2|http://b", true,
     kHeader + "1|http://a\n2|http://b"},
    {"AListWithHeaderAndABadRowIsStillAList", kHeader + "1|http://a\nnot a row\n", true,
     kHeader + "1|http://a\nnot a row\n"},
    {"AHeaderAloneSaysNoStationHasAlternatives", kHeader, true, kHeader},
    {"RowsWithoutHeaderGetTheHeader", "1|http://a\r\n\n2|https://b", true,
     kHeader + "1|http://a\r\n\n2|https://b\n"},
    {"RowsWithoutHeaderMustAllParse", "1|http://a\n2|ftp://b\n", false, ""},
    {"PlainTextIsRefused", "Service temporarily unavailable\n", false, ""},
    {"AnEmptyAnswerIsRefused", "", false, ""},
    {"BlankLinesAloneAreRefused", "\r\n\n  \n", false, ""},
    {"AnHtmlPageIsRefused", "\n  <!doctype html><title>404</title>", false, ""},
    {"AnHtmlPageBehindAHeaderIsRefused", kHeader + "<HTML><BODY>login</BODY></HTML>", false, ""},
    {"BinaryGarbageIsRefused", std::string("\x1f\x8b\x08\0\0\0\0\0", 8) + "1|http://a", false, ""},
    {"GbkAddressesAreText", "7|http://h/" + kChineseGbk + "\n", true,
     kHeader + "7|http://h/" + kChineseGbk + "\n"},
};

void PrintTo(const DownloadCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadedAltListCase : public testing::TestWithParam<DownloadCase> {};

// A refusal must carry a message, and an accepted answer is exactly the expected stored text.
TEST_P(DownloadedAltListCase, IsStoredOnlyWhenItIsAList) {
    const auto& c = GetParam();
    const auto checked = CheckDownloadedAltList(c.answer);
    ASSERT_EQ(checked.ok(), c.accepted) << checked.message();
    if (!c.accepted) {
        EXPECT_FALSE(checked.message().empty());
        return;
    }
    EXPECT_EQ(*checked, c.stored);
    // What is stored reads back with its header.
    EXPECT_FALSE(ParseAltList(*checked).notes.headerMissing);
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadedAltListCase, testing::ValuesIn(kDownloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Headerless rows are stored in their order, and on reading back they are grouped by station in id
// order.
TEST(DownloadedAltList, RowsWithoutHeaderReadBackAsTheRows) {
    const auto checked = CheckDownloadedAltList("2|http://b\n1|http://a\n1|http://c\n");
    ASSERT_TRUE(checked.ok());
    EXPECT_EQ(AsPairs(ParseAltList(*checked).addresses),
              (Addresses{{"1", {"http://a", "http://c"}}, {"2", {"http://b"}}}));
}

}  // namespace
}  // namespace korvale
