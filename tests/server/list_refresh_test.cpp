/*
 * Drives RefreshAreaList, RefreshRecommendList and RefreshChannelList against the fake directory
 * server, in the order the synchronisation worker calls them. A successful refresh writes the
 * header and rows, as ListFileText builds them, to its file and raises the list's Ready flag and
 * ListsRefreshed. A failed one drops the flag and leaves the file as it was. After a failure the
 * later refreshes send no request, and one against an unreachable server reports Skipped. The
 * fixture seeds each file with old text and shortens the read time-out so that hanging cases end
 * quickly.
 */
#include "list_refresh.h"

#include "server_fixture.h"

namespace korvale {
namespace {

using test::Endpoint;
using test::Failure;
using Server = test::FakeDirectoryServer;

class ListRefreshTest : public test::ServerFixture {
  protected:
    ListRefreshTest() {
        dir.Write("area_list.txt", kOldArea);
        dir.Write("recommend_list.txt", kOldRecommend);
        dir.Write("channel_list.txt", kOldChannel);
        // 300 ms lets the Hang shape fail its refresh quickly instead of waiting out the
        // ten-second default.
        client.SetReadTimeout(std::chrono::milliseconds(300));
    }

    // The three refreshes in the synchronisation worker's order.
    void RunChain() {
        // The outcomes are ignored, and all three calls are always made. The later calls detect an
        // earlier failure themselves, which the tests check through request counts.
        const auto address = server.Address();
        (void)RefreshAreaList(session, client, address, std::string(Server::kAreaLocation),
                              dir.Slashed() + "area_list.txt");
        (void)RefreshRecommendList(session, client, address,
                                   std::string(Server::kRecommendLocation),
                                   dir.Slashed() + "recommend_list.txt");
        (void)RefreshChannelList(session, client, address, std::string(Server::kChannelLocation),
                                 dir.Slashed() + "channel_list.txt");
    }

    std::string Refreshed(Endpoint list) const {
        // The area list has its own header, and the recommend and channel lists share the station
        // header.
        const auto header = list == Endpoint::AreaList ? kAreaHeader : kStationHeader;
        return ListFileText(header, server.ListRows(list));
    }

    // Old texts that no refresh produces, so an unchanged file is easy to recognise.
    static constexpr std::string_view kOldArea = "id|name|name_en|parent\r\n9|old|old|0\n";
    static constexpr std::string_view kOldRecommend = "old recommended";
    static constexpr std::string_view kOldChannel = "old stations";
};

TEST_F(ListRefreshTest, ReplacesAllThreeFilesWithHeaderAndAnswer) {
    RunChain();
    EXPECT_EQ(dir.Read("area_list.txt"), Refreshed(Endpoint::AreaList));
    EXPECT_EQ(dir.Read("recommend_list.txt"), Refreshed(Endpoint::RecommendList));
    EXPECT_EQ(dir.Read("channel_list.txt"), Refreshed(Endpoint::ChannelList));
    EXPECT_EQ(session.AreaListReady.load(), 1);
    EXPECT_EQ(session.RecommendListReady.load(), 1);
    EXPECT_EQ(session.ChannelListReady.load(), 1);
}

TEST_F(ListRefreshTest, WritesTwoLfRowsAsHeaderCrLfThenTheRows) {
    server.SetList(Endpoint::AreaList, "1|a|A|0\n2|b|B|1\n");
    RunChain();
    // Rows sent with LF keep their LF, and only the header line ends in CR LF.
    EXPECT_EQ(dir.Read("area_list.txt"), "id|name|name_en|parent\r\n1|a|A|0\n2|b|B|1\n");
}

// Each failure shape at each place of the chain: the flag of the failing list
// drops to 0, its file and the later ones stay, and the later lists are not
// asked for. Shapes that are answers (empty, CR LF rows) replace the file.
TEST_F(ListRefreshTest, EachFailureShapeOfTheChain) {
    struct Case {
        Endpoint list;
        Failure failure;
        bool fails;
    };
    // Five shapes that must fail, plus two that are real answers, for each of three lists: 7 × 3 =
    // 21 cases.
    const Failure failing[] = {Failure::Drop, Failure::Hang, Failure::Status404, Failure::Status500,
                               Failure::Garbage};
    std::vector<Case> cases;
    for (auto list : {Endpoint::AreaList, Endpoint::RecommendList, Endpoint::ChannelList}) {
        for (auto failure : failing)
            cases.push_back({list, failure, true});
        cases.push_back({list, Failure::EmptyBody, false});
        cases.push_back({list, Failure::CrLfRows, false});
    }
    const Endpoint order[] = {Endpoint::AreaList, Endpoint::RecommendList, Endpoint::ChannelList};
    const std::string_view names[] = {"area_list.txt", "recommend_list.txt", "channel_list.txt"};
    const std::string_view old[] = {kOldArea, kOldRecommend, kOldChannel};
    Flag* flags[] = {&session.AreaListReady, &session.RecommendListReady,
                     &session.ChannelListReady};

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << static_cast<int>(c.list) << ", failure "
                                        << static_cast<int>(c.failure));
        // Each case starts from old files, all flags at 1, a zero refresh count and no recorded
        // requests.
        for (int i = 0; i < 3; ++i) {
            dir.Write(std::string(names[i]), old[i]);
            *flags[i] = 1;
        }
        session.ListsRefreshed = 0;
        server.ClearRequests();
        server.SetFailure(c.list, c.failure);
        RunChain();
        // Resets the shape and frees any hung handler right away, so the next case is not blocked
        // by this one.
        server.SetFailure(c.list, Failure::None);
        server.ReleaseHangs();

        // Stays true up to and including the failing list, then false, so the later lists expect
        // no request.
        bool reached = true;
        for (int i = 0; i < 3; ++i) {
            const bool failed = c.fails && order[i] == c.list;
            const auto location = server.ListLocation(order[i]);
            EXPECT_EQ(server.CountRequests("/" + location), reached ? 1u : 0u) << names[i];
            // The failing list drops its flag to 0. Lists never reached keep both their old file
            // and their flag of 1.
            if (failed || !reached) {
                EXPECT_EQ(dir.Read(std::string(names[i])), old[i]) << names[i];
                EXPECT_EQ(flags[i]->load(), failed ? 0 : 1) << names[i];
            } else {
                std::string rows = server.ListRows(order[i]);
                if (order[i] == c.list && c.failure == Failure::EmptyBody)
                    rows.clear();
                // CrLfRows adds CR before each LF, so "1|a\n" arrives as "1|a\r\n" and is written
                // as it came, after the header.
                if (order[i] == c.list && c.failure == Failure::CrLfRows) {
                    std::string crlf;
                    for (char ch : rows) {
                        if (ch == '\n')
                            crlf.push_back('\r');
                        crlf.push_back(ch);
                    }
                    rows = crlf;
                }
                const auto header = order[i] == Endpoint::AreaList ? kAreaHeader : kStationHeader;
                EXPECT_EQ(dir.Read(std::string(names[i])), ListFileText(header, rows)) << names[i];
                EXPECT_EQ(flags[i]->load(), 1) << names[i];
            }
            if (failed)
                reached = false;
        }
        // The window reopens its tables when at least one file was rewritten.
        const bool noneWritten = c.fails && c.list == Endpoint::AreaList;
        EXPECT_EQ(session.ListsRefreshed.load(), noneWritten ? 0 : 1);
    }
}

TEST_F(ListRefreshTest, AnAnswerOfTheWrongListIsRefused) {
    // Channel rows served at the area location must be refused, so the area refresh checks
    // content, not just a successful fetch.
    server.SetList(Endpoint::AreaList, server.ListRows(Endpoint::ChannelList));
    RunChain();
    EXPECT_EQ(session.AreaListReady.load(), 0);
    EXPECT_EQ(dir.Read("area_list.txt"), kOldArea);
}

TEST_F(ListRefreshTest, AnEmptyLocationSkipsTheList) {
    session.RecommendListReady = 0;  // left as it was, not raised
    // An empty location skips the list without a request and leaves the file and the flag
    // untouched.
    const auto result = RefreshRecommendList(session, client, server.Address(), "",
                                             dir.Slashed() + "recommend_list.txt");
    EXPECT_EQ(result.outcome, RefreshOutcome::Skipped);
    EXPECT_EQ(server.CountRequests("/"), 0u);
    EXPECT_EQ(dir.Read("recommend_list.txt"), kOldRecommend);
    EXPECT_EQ(session.RecommendListReady.load(), 0);
}

TEST_F(ListRefreshTest, AnUnreachableServerFailsTheFirstListOnly) {
    const auto closed = Server::ClosedAddress();
    // The area refresh fails to download, and the recommend refresh that follows is Skipped
    // without sending anything and keeps its flag at 1.
    EXPECT_EQ(
        RefreshAreaList(session, client, closed, "a.txt", dir.Slashed() + "area_list.txt").outcome,
        RefreshOutcome::DownloadFailed);
    EXPECT_EQ(
        RefreshRecommendList(session, client, closed, "r.txt", dir.Slashed() + "recommend_list.txt")
            .outcome,
        RefreshOutcome::Skipped);
    EXPECT_EQ(session.AreaListReady.load(), 0);
    EXPECT_EQ(session.RecommendListReady.load(), 1);
}

TEST_F(ListRefreshTest, AFileThatCannotBeWrittenIsReportedAfterTheFlagWasSet) {
    session.AreaListReady = 0;
    // The directory does not exist, so the write fails with an error. The flag was already raised
    // before the write was tried.
    const auto result =
        RefreshAreaList(session, client, server.Address(), std::string(Server::kAreaLocation),
                        dir.Slashed() + "missing/area_list.txt");
    EXPECT_EQ(result.outcome, RefreshOutcome::WriteFailed);
    EXPECT_FALSE(result.error.ok());
    EXPECT_EQ(session.AreaListReady.load(), 1);
}

TEST_F(ListRefreshTest, ReleasesTheSharedClientBeforeWritingAndAfterFailing) {
    RunChain();
    // HttpBusy is back at 0 both after a full run and after a 500, so the client is released
    // before writing and after failing.
    EXPECT_EQ(session.HttpBusy.load(), 0);
    server.SetFailure(Endpoint::AreaList, Failure::Status500);
    RunChain();
    EXPECT_EQ(session.HttpBusy.load(), 0);
}

}  // namespace
}  // namespace korvale
