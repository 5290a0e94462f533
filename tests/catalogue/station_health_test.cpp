// The station health file and its store: what is read, what is written and
// when, and what a damaged file or a crash during a write leaves.

#include "station_health.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "captured_log.h"
#include "health_store.h"
#include "temp_dir.h"

namespace korvale {

// gtest finds this PrintTo by argument-dependent lookup and uses it in failure messages. The times
// print as counts since the epoch.
void PrintTo(const StationHealth& h, std::ostream* out) {
    *out << "{success " << h.lastSuccess.time_since_epoch().count() << ", failure "
         << h.lastFailure.time_since_epoch().count() << ", in a row " << h.failuresInRow << ", \""
         << h.addressThatWorked << "\"}";
}

namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// The exact header the parser requires and the formatter writes, with CR LF.
const std::string kHeader = "id|last_success|last_failure|failures|url\r\n";
constexpr const char* kFile = "station_health.txt";

sys_seconds At(long long secondsSinceEpoch) {
    return sys_seconds{seconds{secondsSinceEpoch}};
}

// Fields in order: last success, last failure, failures in a row, and the address that worked.
StationHealth Health(long long success, long long failure, unsigned failures, std::string url) {
    return {At(success), At(failure), failures, std::move(url)};
}

// Each case holds GBK bytes in, the records expected in the order the parsed list iterates, and
// whether the parser must flag damage.
struct ParseCase {
    const char* name;
    std::string gbk;
    std::vector<std::pair<std::string, StationHealth>> expected;
    bool damaged;
};

// Damage is flagged for a missing header and for any row dropped or replaced, while blank lines
// and a header-only file leave it clear. In BadRowsAreSkippedOthersKept, the rows for abc, x, the
// three-field 100003, the time -1 and the file address are all dropped, and only 100001 and 100006
// remain.
const ParseCase kParseCases[] = {
    {"RowsWithCrLfOrLfRead",
     kHeader + "100001|1700000000|0|0|http://a.example/live\r\n100002|0|1700000100|3|\n",
     {{"100001", Health(1700000000, 0, 0, "http://a.example/live")},
      {"100002", Health(0, 1700000100, 3, "")}},
     false},
    {"AnAddressMayHoldABar",
     kHeader + "100001|5|0|0|http://a.example/x?a|b\r\n",
     {{"100001", Health(5, 0, 0, "http://a.example/x?a|b")}},
     false},
    {"BlankLinesAreSkipped",
     kHeader + "\r\n100001|1|2|1|\r\n\r\n",
     {{"100001", Health(1, 2, 1, "")}},
     false},
    {"HeaderOnlyIsEmptyAndClean", kHeader, {}, false},
    {"EmptyFileIsDamaged", "", {}, true},
    {"TextWithoutHeaderGivesNothing", "100001|1|2|1|\r\n", {}, true},
    {"HtmlPageGivesNothing", "<html><body>oops</body></html>", {}, true},
    {"BadRowsAreSkippedOthersKept",
     kHeader + "100001|1|2|0|\r\nabc|1|2|0|\r\n100002|x|2|0|\r\n100003|1|2\r\n100004|-1|0|0|\r\n" +
         "100005|1|2|0|file:///etc/passwd\r\n100006|0|9|1|\r\n",
     {{"100001", Health(1, 2, 0, "")}, {"100006", Health(0, 9, 1, "")}},
     true},
    {"HalfWrittenLastRowIsDropped",
     kHeader + "100001|1|0|0|http://a.example/\r\n100002|17000",
     {{"100001", Health(1, 0, 0, "http://a.example/")}},
     true},
    {"StationTwiceKeepsTheLastRow",
     kHeader + "100001|1|0|0|\r\n100001|2|3|1|\r\n",
     {{"100001", Health(2, 3, 1, "")}},
     true},
};

// Lets the parameterised output show the case name instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class HealthListParse : public testing::TestWithParam<ParseCase> {};

TEST_P(HealthListParse, ReadsTheRowsAndTellsDamage) {
    const auto& c = GetParam();
    const HealthList list = ParseHealthList(c.gbk);
    // The records are copied into a vector of pairs so that order counts in the comparison with
    // expected.
    EXPECT_EQ((std::vector<std::pair<std::string, StationHealth>>(list.records.begin(),
                                                                  list.records.end())),
              c.expected);
    EXPECT_EQ(list.damaged, c.damaged);
}

// The case name becomes the test name suffix, so each name must stay a valid gtest name with no
// spaces.
INSTANTIATE_TEST_SUITE_P(Cases, HealthListParse, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return info.param.name; });

TEST(HealthListFormat, WritesHeaderAndRowsInIdOrderWithCrLfAndReadsBack) {
    HealthRecords records;
    records["100010"] = Health(1700000000, 1600000000, 0, "mms://b.example/x");
    records["99"] = Health(0, 1700000001, 2, "");
    const std::string text = FormatHealthList(records);
    // 99 is written before 100010, which is numeric id order; a plain string order would put
    // "100010" first.
    EXPECT_EQ(
        text,
        kHeader + "99|0|1700000001|2|\r\n100010|1700000000|1600000000|0|mms://b.example/x\r\n");
    const HealthList back = ParseHealthList(text);
    EXPECT_FALSE(back.damaged);
    // Formatting and then parsing must give back the same records, undamaged.
    EXPECT_EQ(back.records, records);
}

TEST(HealthListFormat, LeavesOutWhatWouldNotReadBack) {
    HealthRecords records;
    records["12a"] = Health(1, 0, 0, "");
    records["100001"] = Health(1, 0, 0, "javascript:alert(1)");
    // "12a" is no numeric id, so its row is left out. The javascript address is no stream, so it
    // is blanked while its row stays.
    EXPECT_EQ(FormatHealthList(records), kHeader + "100001|1|0|0|\r\n");
}

// Parses the file as it is on disk right now, apart from the store's memory.
HealthList ReadBack(const test::TempDir& dir) {
    return ParseHealthList(dir.Read(kFile));
}

TEST(HealthStore, MissingFileIsCreatedEmpty) {
    test::TempDir dir;
    HealthStore store(dir.Path() / kFile);
    // Constructing the store over a missing file writes a header-only file at once.
    EXPECT_EQ(dir.Read(kFile), kHeader);
    EXPECT_FALSE(store.Find("100001"));
}

TEST(HealthStore, FileFollowsEachOutcomeAndReadsBackAfterARestart) {
    test::TempDir dir;
    {
        HealthStore store(dir.Path() / kFile);
        store.RecordFailure("100001", At(100));
        // Each Record call writes the file straight away, so a read right after sees the outcome.
        EXPECT_EQ(ReadBack(dir).records.at("100001"), Health(0, 100, 1, ""));
        store.RecordFailure("100001", At(130));
        EXPECT_EQ(ReadBack(dir).records.at("100001"), Health(0, 130, 2, ""));
        // A success resets failures in a row to 0 but keeps the last failure time of 130.
        store.RecordSuccess("100001", "http://alt.example/live", At(200));
        EXPECT_EQ(ReadBack(dir).records.at("100001"),
                  Health(200, 130, 0, "http://alt.example/live"));
        store.RecordSuccess("100002", "http://b.example/", At(210));
        EXPECT_EQ(ReadBack(dir).records.size(), 2u);
    }
    HealthStore reopened(dir.Path() / kFile);
    EXPECT_EQ(reopened.AddressThatWorked("100001"), "http://alt.example/live");
    EXPECT_EQ(reopened.AddressThatWorked("100002"), "http://b.example/");
    EXPECT_FALSE(reopened.AddressThatWorked("100003"));
    EXPECT_FALSE(reopened.LastAttemptFailed("100001"));
}

TEST(HealthStore, RepeatedSuccessFromTheSameAddressDoesNotWrite) {
    test::TempDir dir;
    HealthStore store(dir.Path() / kFile);
    store.RecordSuccess("100001", "http://a.example/", At(10));
    // With the file removed, a second success from the same address, even at a later time, must
    // not recreate it. The change of address at 30 then writes the whole file again.
    std::filesystem::remove(dir.Path() / kFile);
    store.RecordSuccess("100001", "http://a.example/", At(20));
    EXPECT_FALSE(dir.Exists(kFile));
    store.RecordSuccess("100001", "http://moved.example/", At(30));
    EXPECT_EQ(ReadBack(dir).records.at("100001"), Health(30, 0, 0, "http://moved.example/"));
}

TEST(HealthStore, DamagedFileKeepsWhatReadsIsRewrittenAndLogged) {
    test::TempDir dir;
    // One good row, a line of bytes that is no text, and the cut-off "100002|17".
    dir.Write(kFile, kHeader + "100001|5|0|0|http://a.example/\r\n\xFF\xFF garbage\r\n100002|17");
    test::CapturedLog log;
    HealthStore store(dir.Path() / kFile);
    EXPECT_EQ(store.AddressThatWorked("100001"), "http://a.example/");
    // The rewritten file keeps only the row that parsed.
    EXPECT_EQ(dir.Read(kFile), kHeader + "100001|5|0|0|http://a.example/\r\n");
    EXPECT_NE(log.Text().find("damaged"), std::string::npos);
}

TEST(HealthStore, UnreadableFileCountsAsEmpty) {
    test::TempDir dir;
    // A folder at the file's path makes both reading and writing fail.
    std::filesystem::create_directory(dir.Path() / kFile);  // a folder in the file's place
    test::CapturedLog log;
    HealthStore store(dir.Path() / kFile);
    store.RecordFailure("100001", At(1));  // cannot be saved: logged, kept in memory
    // The in-memory record still serves queries after the write fails.
    EXPECT_TRUE(store.LastAttemptFailed("100001"));
    EXPECT_NE(log.Text().find("not saved"), std::string::npos);
}

TEST(HealthStore, FailedWithinCountsOnlyARecentLastFailure) {
    test::TempDir dir;
    HealthStore store(dir.Path() / kFile);
    store.RecordFailure("100001", At(1000));
    store.RecordFailure("100002", At(1000));
    store.RecordSuccess("100002", "http://b.example/", At(1001));
    constexpr seconds kWindow{600};
    // The window includes its end: a failure at 1000 with a window of 600 counts up to 1600 and no
    // longer at 1601.
    EXPECT_TRUE(store.FailedWithin("100001", At(1000), kWindow));
    EXPECT_TRUE(store.FailedWithin("100001", At(1600), kWindow));
    EXPECT_FALSE(store.FailedWithin("100001", At(1601), kWindow));
    EXPECT_TRUE(store.LastAttemptFailed("100001"));
    // The success at 1001 clears the failure recorded at 1000.
    EXPECT_FALSE(store.FailedWithin("100002", At(1001), kWindow));
    EXPECT_FALSE(store.FailedWithin("100003", At(1000), kWindow));
}

TEST(HealthStore, TellsWhenAStationsFailedMarkComesOrGoes) {
    test::TempDir dir;
    HealthStore store(dir.Path() / kFile);
    int calls = 0;
    store.SetOnChange([&calls] { ++calls; });
    store.RecordFailure("100001", At(1));
    EXPECT_EQ(calls, 1);
    store.RecordFailure("100001", At(2));  // still failed: the mark stays
    EXPECT_EQ(calls, 1);
    store.RecordSuccess("100001", "http://a.example/", At(3));
    EXPECT_EQ(calls, 2);
    store.RecordSuccess("100002", "http://b.example/", At(3));  // never marked
    EXPECT_EQ(calls, 2);
    // An empty callback stops further change notices.
    store.SetOnChange({});
    store.RecordFailure("100001", At(4));
    EXPECT_EQ(calls, 2);
}

// A process killed while it writes the file leaves either the file before
// that write or the file after it, never a part of one.
TEST(HealthStore, CrashDuringAWriteLeavesTheOldOrTheNewFile) {
    // The same shared-state check is run across processes, with a real SIGKILL.
    test::TempDir dir;
    const auto file = dir.Path() / kFile;
    std::fflush(nullptr);  // nothing buffered is written twice by the child
    // Many rows make each write long enough to be cut in the middle.
    HealthRecords many;
    // 3000 rows make each rewrite of the file large.
    for (int id = 200000; id < 203000; ++id)
        many[std::to_string(id)] = Health(id, 0, 0, "http://station.example/" + std::to_string(id));
    dir.Write(kFile, FormatHealthList(many));
    // The child writes in an endless loop and never returns into gtest; it ends only by the kill
    // below.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HealthStore store(file);
        for (long long i = 1;; ++i)
            store.RecordFailure("100001", At(i));
    }
    // Wait until the child has written a few times, then cut it off.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    unsigned seen = 0;
    while (seen < 5 && std::chrono::steady_clock::now() < giveUp) {
        const HealthList list = ParseHealthList(dir.Read(kFile));
        // Each read taken while the child writes must parse undamaged, which shows that no partly
        // written file is ever visible.
        ASSERT_FALSE(list.damaged);
        if (const auto it = list.records.find("100001"); it != list.records.end())
            seen = it->second.failuresInRow;
        std::this_thread::yield();
    }
    ASSERT_GE(seen, 5u) << "the writer did not get going";
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const HealthList after = ParseHealthList(dir.Read(kFile));
    EXPECT_FALSE(after.damaged);
    // The 3000 seeded rows plus 100001 make 3001.
    ASSERT_EQ(after.records.size(), 3001u);
    const StationHealth& cut = after.records.at("100001");
    EXPECT_GE(cut.failuresInRow, seen);
    // The child's i-th write sets both lastFailure and failuresInRow to i, so their equality shows
    // the record comes from one whole write.
    EXPECT_EQ(cut.lastFailure, At(cut.failuresInRow));
}

}  // namespace
}  // namespace korvale
