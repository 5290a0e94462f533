#include <filesystem>

#include "alt_refresh.h"
#include "fetch_text.h"
#include "list_refresh.h"
#include "protocol.h"
#include "server_fixture.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::Endpoint;
using test::ListValidation;
using Server = test::FakeDirectoryServer;

const Endpoint kOrder[] = {Endpoint::AreaList, Endpoint::RecommendList, Endpoint::ChannelList};
const char* const kNames[] = {"area_list.txt", "recommend_list.txt", "channel_list.txt"};

class ConditionalRefreshTest : public test::ServerFixture {
  protected:
    ConditionalRefreshTest() { client.SetReadTimeout(std::chrono::milliseconds(2000)); }

    // The three refreshes in the synchronisation worker's order.
    std::vector<RefreshOutcome> RunChain() {
        const auto address = server.Address();
        return {
            RefreshAreaList(session, client, address, std::string(Server::kAreaLocation),
                            dir.Slashed() + kNames[0])
                .outcome,
            RefreshRecommendList(session, client, address, std::string(Server::kRecommendLocation),
                                 dir.Slashed() + kNames[1])
                .outcome,
            RefreshChannelList(session, client, address, std::string(Server::kChannelLocation),
                               dir.Slashed() + kNames[2])
                .outcome};
    }

    // The request for `list` among those since the last ClearRequests.
    test::RecordedRequest RequestFor(Endpoint list) const {
        const auto path = "/" + server.ListLocation(list);
        for (const auto& r : server.Requests()) {
            if (r.path == path)
                return r;
        }
        ADD_FAILURE() << "no request for " << path;
        return {};
    }

    void ClearFlags() {
        session.AreaListReady = 0;
        session.RecommendListReady = 0;
        session.ChannelListReady = 0;
        session.ListsRefreshed = 0;
    }

    fs::file_time_type WrittenAt(const char* name) const {
        return fs::last_write_time(dir.Path() / name);
    }
};

using Outcomes = std::vector<RefreshOutcome>;
const Outcomes kAllRefreshed(3, RefreshOutcome::Refreshed);
const Outcomes kAllUnchanged(3, RefreshOutcome::Unchanged);

// The second start against an unchanged catalogue: every list is answered
// 304, no file is rewritten, the flags are set and the chain goes on.
TEST_F(ConditionalRefreshTest, AnUnchangedListIsAnsweredNotModifiedAndKeptAsItIs) {
    const struct {
        const char* name;
        ListValidation validation;
        bool sendsEtag;
        bool sendsDate;
    } cases[] = {
        {"ETag only", ListValidation::ETag, true, false},
        {"Last-Modified only", ListValidation::LastModified, false, true},
        {"both", ListValidation::Both, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetListValidation(c.validation);
        for (const char* name : kNames)
            fs::remove(dir.Path() / (std::string(name) + ".validators"));
        ASSERT_EQ(RunChain(), kAllRefreshed);
        std::vector<std::string> before;
        std::vector<fs::file_time_type> writtenAt;
        for (const char* name : kNames) {
            EXPECT_TRUE(dir.Exists(std::string(name) + ".validators")) << name;
            before.push_back(dir.Read(name));
            writtenAt.push_back(WrittenAt(name));
        }

        ClearFlags();
        server.ClearRequests();
        const auto notModified = server.NotModifiedAnswers();
        EXPECT_EQ(RunChain(), kAllUnchanged);

        EXPECT_EQ(server.NotModifiedAnswers(), notModified + 3);
        for (int i = 0; i < 3; ++i) {
            const auto request = RequestFor(kOrder[i]);
            EXPECT_EQ(request.Header("If-None-Match"),
                      c.sendsEtag ? server.ListETag(kOrder[i]) : "");
            EXPECT_EQ(request.Header("If-Modified-Since"),
                      c.sendsDate ? server.ListLastModified(kOrder[i]) : "");
            EXPECT_EQ(dir.Read(kNames[i]), before[static_cast<std::size_t>(i)]) << kNames[i];
            EXPECT_EQ(WrittenAt(kNames[i]), writtenAt[static_cast<std::size_t>(i)]) << kNames[i];
        }
        EXPECT_EQ(session.AreaListReady.load(), 1);
        EXPECT_EQ(session.RecommendListReady.load(), 1);
        EXPECT_EQ(session.ChannelListReady.load(), 1);
        EXPECT_EQ(session.ListsRefreshed.load(), 0) << "nothing to reopen";
    }
}

TEST_F(ConditionalRefreshTest, AChangedListIsDownloadedWholeAndTheOthersStay) {
    for (auto validation : {ListValidation::ETag, ListValidation::LastModified}) {
        SCOPED_TRACE(static_cast<int>(validation));
        server.SetListValidation(validation);
        server.SetList(Endpoint::RecommendList, test::SampleStationRows());
        (void)RunChain();
        ASSERT_EQ(RunChain(), kAllUnchanged);

        const std::string changed = "100009|New|New|1|1|http://127.0.0.1:1/n|0|1|0|0|2001\n";
        server.SetList(Endpoint::RecommendList, changed);
        ClearFlags();
        EXPECT_EQ(RunChain(), (Outcomes{RefreshOutcome::Unchanged, RefreshOutcome::Refreshed,
                                        RefreshOutcome::Unchanged}));
        EXPECT_EQ(dir.Read(kNames[1]), ListFileText(kStationHeader, changed));
        EXPECT_EQ(session.ListsRefreshed.load(), 1);
        EXPECT_EQ(RunChain(), kAllUnchanged) << "the new version's validators were kept";
    }
}

// A server that sends no validators is asked plainly and its lists replace
// the files as they always did; validators kept from before go with the
// first plain answer.
TEST_F(ConditionalRefreshTest, AServerWithoutValidatorsIsAskedPlainlyEveryTime) {
    server.SetListValidation(ListValidation::ETag);
    ASSERT_EQ(RunChain(), kAllRefreshed);
    std::vector<std::string> etags;
    for (auto list : kOrder)
        etags.push_back(server.ListETag(list));
    server.SetListValidation(ListValidation::None);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        server.ClearRequests();
        ClearFlags();
        EXPECT_EQ(RunChain(), kAllRefreshed);
        for (int i = 0; i < 3; ++i) {
            const auto request = RequestFor(kOrder[i]);
            EXPECT_EQ(request.Header("If-None-Match"),
                      run == 0 ? etags[static_cast<std::size_t>(i)] : "");
            EXPECT_EQ(request.Header("If-Modified-Since"), "");
            EXPECT_FALSE(dir.Exists(std::string(kNames[i]) + ".validators"));
            EXPECT_EQ(dir.Read(kNames[i]), ListFileText(i == 0 ? kAreaHeader : kStationHeader,
                                                        server.ListRows(kOrder[i])));
        }
        EXPECT_EQ(session.ListsRefreshed.load(), 1);
    }
}

// A list file replaced by other means (a repair, new seed files) no longer
// matches its validators: asking conditionally could keep the wrong file.
TEST_F(ConditionalRefreshTest, AFileChangedSinceItsValidatorsIsAskedForWhole) {
    server.SetListValidation(ListValidation::Both);
    ASSERT_EQ(RunChain(), kAllRefreshed);
    dir.Write(kNames[2], std::string(kStationHeader) + "\r\n");
    server.ClearRequests();
    EXPECT_EQ(RunChain(), (Outcomes{RefreshOutcome::Unchanged, RefreshOutcome::Unchanged,
                                    RefreshOutcome::Refreshed}));
    EXPECT_EQ(RequestFor(Endpoint::ChannelList).Header("If-None-Match"), "");
    EXPECT_EQ(RequestFor(Endpoint::ChannelList).Header("If-Modified-Since"), "");
    EXPECT_EQ(dir.Read(kNames[2]),
              ListFileText(kStationHeader, server.ListRows(Endpoint::ChannelList)));
}

TEST_F(ConditionalRefreshTest, ListsAreTakenGzippedAndOtherRequestsAreLeftPlain) {
    server.SetListValidation(ListValidation::ETag);
    ASSERT_EQ(RunChain(), kAllRefreshed);
    EXPECT_EQ(server.GzippedAnswers(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(RequestFor(kOrder[i]).Header("Accept-Encoding").find("gzip"), std::string::npos);
        EXPECT_EQ(dir.Read(kNames[i]),
                  ListFileText(i == 0 ? kAreaHeader : kStationHeader, server.ListRows(kOrder[i])));
    }

    // The same client's next plain request carries neither the conditions
    // nor the encoding of the list request before it.
    ASSERT_EQ(RunChain(), kAllUnchanged);
    server.ClearRequests();
    const auto answer = FetchText(session, client, ConfigUrl(server.Address()));
    ASSERT_TRUE(answer.Ok());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("If-None-Match"), "");
    EXPECT_EQ(requests[0].Header("Accept-Encoding"), "");
}

// A small gzipped answer that unpacks into more than the bound is refused
// like any answer too large.
TEST_F(ConditionalRefreshTest, TheBoundAppliesToTheUnpackedList) {
    const std::string rows(2u << 20, 'a');
    server.SetList(Endpoint::AreaList, rows);
    const auto url = AppServerUrl(server.Address(), Server::kAreaLocation);
    const auto refused = client.GetList(url, 64 * 1024, {});
    EXPECT_EQ(refused.status, FetchStatus::TooLarge);
    EXPECT_EQ(server.GzippedAnswers(), 1u);
    const auto taken = client.GetList(url, rows.size(), {});
    ASSERT_EQ(taken.status, FetchStatus::Ok);
    EXPECT_EQ(taken.body, rows);
}

// The alternative list, optional as it is, is asked for the same way.
TEST_F(ConditionalRefreshTest, TheAlternativeListIsAskedConditionallyToo) {
    server.SetListValidation(ListValidation::Both);
    const auto file = dir.Slashed() + "channel_alt.txt";
    ASSERT_EQ(RefreshAltList(session, client, server.Address(), file).outcome,
              RefreshOutcome::Refreshed);
    const auto written = dir.Read("channel_alt.txt");
    session.ListsRefreshed = 0;
    EXPECT_EQ(RefreshAltList(session, client, server.Address(), file).outcome,
              RefreshOutcome::Unchanged);
    EXPECT_EQ(dir.Read("channel_alt.txt"), written);
    EXPECT_EQ(session.ListsRefreshed.load(), 0);
}

}  // namespace
}  // namespace korvale
