// The program's own start-up synchronisation against the service, with the
// published folder served beside the dynamic requests.

#include <atomic>

#include <gtest/gtest.h>

#include "curl_global.h"
#include "directory_answers.h"
#include "directory_http.h"
#include "http_client.h"
#include "list_refresh.h"
#include "program_start.h"
#include "publisher.h"
#include "seed_import.h"
#include "session.h"
#include "sqlite_store.h"
#include "sync_worker.h"
#include "temp_dir.h"

namespace korvale::directory {
namespace {

// Upper bound for one whole program start; RunProgramStart is given it and reports no result when
// the start runs longer.
constexpr std::chrono::milliseconds kPatience{20000};

// The three list flags a start ends with, in the order RunProgramStart returns them (area,
// recommend, channel); -1 means no start has finished yet, and the defaulted == lets a test
// compare all three in one expectation.
struct Flags {
    int area = -1, recommend = -1, channel = -1;
    bool operator==(const Flags&) const = default;
};

class ClientStartTest : public ::testing::Test {
  protected:
    // Builds the published folder from the seed lists: import, store, read back, publish into www,
    // then serve www statically beside the dynamic pages. EXPECT is used because gtest's fatal
    // assertions cannot run in a constructor.
    ClientStartTest() {
        auto catalogue =
            ImportListFolder(std::filesystem::path(KORVALE_SOURCE_DIR) / "resources/seed");
        EXPECT_TRUE(catalogue) << catalogue.message();
        EXPECT_TRUE(store.ReplaceLists(*catalogue));
        auto read = store.ReadCatalogue();
        EXPECT_TRUE(read);
        EXPECT_TRUE(Publish(*read, std::nullopt, www.Path()));
        http.ServeStaticFolder(www.Path().string());
        // Port 0 lets the system choose a free port; http.Port() reports it afterwards.
        EXPECT_TRUE(http.Start("127.0.0.1", 0));
    }

    // One whole synchronisation as a program start runs it; false when it
    // did not finish in time.
    bool StartProgram() {
        auto ended =
            test::RunProgramStart(data, "127.0.0.1:" + std::to_string(http.Port()), kPatience);
        // flags is only overwritten when the start finished, so a timed-out start leaves the
        // previous values in place.
        if (ended)
            flags = {(*ended)[0], (*ended)[1], (*ended)[2]};
        return ended.has_value();
    }

    CurlGlobal curl;
    test::TempDir db;
    test::TempDir www;
    test::TempDir data;
    SqliteStore store{db.Path() / "k.db"};
    DirectoryAnswers answers{store, ""};
    DirectoryHttp http{answers};
    Flags flags;
};

TEST_F(ClientStartTest, AFirstStartGetsAnAccountAndThePublishedListsAndASecondKeepsIt) {
    ASSERT_TRUE(StartProgram());
    // The account file is expected to begin with the issued id "k1" and a CRLF line end.
    const auto account = data.Read("8020_idpwd.key");
    EXPECT_EQ(account.substr(0, 4), "k1\r\n");
    EXPECT_EQ(account.substr(account.size() - 10), "7001\r\n6008");
    EXPECT_EQ(flags, (Flags{1, 1, 1}));
    EXPECT_EQ(data.Read("channel_list.txt"),
              ListFileText(kStationHeader, www.Read("lists/channel.txt")));
    EXPECT_EQ(data.Read("recommend_list.txt"),
              ListFileText(kStationHeader, www.Read("lists/recommend.txt")));
    EXPECT_EQ(data.Read("area_list.txt"), ListFileText(kAreaHeader, www.Read("lists/area.txt")));
    EXPECT_EQ(data.Read("channel_alt.txt"), www.Read("lists/alt.txt"));

    // A second start on the same data folder must reuse the stored account, not ask for a new one.
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(data.Read("8020_idpwd.key"), account);
    EXPECT_EQ(flags, (Flags{1, 1, 1}));
    // IssueAccount yielding k2 proves that exactly one account was issued over both starts.
    auto next = store.IssueAccount();  // the second start was issued nothing
    ASSERT_TRUE(next);
    EXPECT_EQ(next->userId, "k2");
}

}  // namespace
}  // namespace korvale::directory
