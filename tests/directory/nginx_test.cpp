// The shipped nginx configuration in front of the service: a real nginx on
// loopback with a temporary prefix, run as a single foreground process.

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>
#include <httplib.h>

#include "atomic_file.h"
#include "curl_global.h"
#include "directory_answers.h"
#include "directory_http.h"
#include "gzip_bytes.h"
#include "http_client.h"
#include "list_refresh.h"
#include "nginx_process.h"
#include "program_start.h"
#include "publisher.h"
#include "seed_import.h"
#include "session.h"
#include "sqlite_store.h"
#include "sync_worker.h"
#include "temp_dir.h"

namespace korvale::directory {
namespace {

namespace fs = std::filesystem;
// Upper bound both for a program start and for nginx to begin answering.
constexpr std::chrono::milliseconds kPatience{20000};
using test::kNginx;
using test::Nginx;

class NginxTest : public ::testing::Test {
  protected:
    // The test is skipped when nginx is missing. Otherwise the seed lists plus a logo for the
    // first station are stored and published, the service starts on a free port, and only then is
    // nginx started, because its upstream needs that port.
    void SetUp() override {
        if (!fs::exists(kNginx))
            GTEST_SKIP() << "nginx is not installed";
        auto seed = ImportListFolder(fs::path(KORVALE_SOURCE_DIR) / "resources/seed");
        ASSERT_TRUE(seed) << seed.message();
        // The same logo bytes go into the catalogue and, by PutLogo, into the store, so a publish
        // from either has them.
        seed->logos[seed->stations.front().id] = "GIF89a-logo";
        ASSERT_TRUE(store.ReplaceLists(*seed));
        ASSERT_TRUE(store.PutLogo(seed->stations.front().id, "GIF89a-logo"));
        ASSERT_TRUE(PublishFromStore());
        ASSERT_TRUE(http.Start("127.0.0.1", 0));
        nginx = std::make_unique<Nginx>(prefix.Path(), www.Path(), http.Port());
        ASSERT_TRUE(nginx->Ready()) << "nginx did not start; see its error.log";
    }

    bool PublishFromStore() {
        auto catalogue = store.ReadCatalogue();
        return catalogue && Publish(*catalogue, std::nullopt, www.Path());
    }

    // Decompression is off so a gzip answer reaches the test as raw bytes it can measure and
    // unpack itself.
    httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", nginx->Port());
        client.set_read_timeout(20, 0);
        client.set_decompress(false);
        return client.Get(target.c_str(), headers);
    }

    // One program start against nginx; the list flags it ended with.
    std::vector<int> StartProgram() {
        auto flags = test::RunProgramStart(data, nginx->Address(), kPatience);
        EXPECT_TRUE(flags) << "the start did not finish";
        return flags.value_or(std::vector<int>{});
    }

    CurlGlobal curl;
    test::TempDir prefix;
    test::TempDir www;
    test::TempDir db;
    test::TempDir data;
    SqliteStore store{db.Path() / "k.db"};
    DirectoryAnswers answers{store, ""};
    DirectoryHttp http{answers};
    std::unique_ptr<Nginx> nginx;
};

TEST_F(NginxTest, AProgramStartsThroughNginxWithANewAccountAndTheLists) {
    EXPECT_EQ(StartProgram(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(data.Read("8020_idpwd.key").substr(0, 4), "k1\r\n");
    EXPECT_EQ(data.Read("channel_list.txt"),
              ListFileText(kStationHeader, www.Read("lists/channel.txt")));
    EXPECT_EQ(data.Read("channel_alt.txt"), www.Read("lists/alt.txt"));

    auto lookup = Get("/getAppServer.jsp?sysid=8020&channelid=7001&version=6008");
    ASSERT_TRUE(lookup);
    // Through nginx the lookup must name nginx's own address.
    EXPECT_EQ(lookup->body, nginx->Address());
}

TEST_F(NginxTest, ListsCarryValidatorsAndAnUnchangedPublishKeepsThem) {
    auto first = Get("/lists/channel.txt");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body, www.Read("lists/channel.txt"));
    const auto etag = first->get_header_value("ETag");
    const auto modified = first->get_header_value("Last-Modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());

    // Republishing an unchanged catalogue must keep both validators, so conditional requests still
    // get 304 with an empty body.
    ASSERT_TRUE(PublishFromStore());
    auto again = Get("/lists/channel.txt", {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    EXPECT_EQ(again->get_header_value("ETag"), etag);
    auto since = Get("/lists/channel.txt", {{"If-Modified-Since", modified}});
    ASSERT_TRUE(since);
    EXPECT_EQ(since->status, 304);

    auto zipped = Get("/lists/channel.txt", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    // The gzip body must be under half the plain size and unpack to exactly the plain body.
    EXPECT_LT(zipped->body.size(), first->body.size() / 2);
    auto unzipped = GunzipBytes(zipped->body);
    ASSERT_TRUE(unzipped) << unzipped.message();
    EXPECT_EQ(*unzipped, first->body);

    // A changed catalogue is a new file: the old validator no longer matches.
    auto catalogue = store.ReadCatalogue();
    ASSERT_TRUE(catalogue);
    // Raising one station's userNum changes the channel file, so the old ETag must no longer match
    // and a full 200 follows.
    catalogue->stations.front().userNum += 1;
    ASSERT_TRUE(store.ReplaceLists(*catalogue));
    ASSERT_TRUE(PublishFromStore());
    auto changed = Get("/lists/channel.txt", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, www.Read("lists/channel.txt"));
}

TEST_F(NginxTest, LogosAreServedAndBadRequestsGetAClientError) {
    auto catalogue = store.ReadCatalogue();
    ASSERT_TRUE(catalogue);
    // Logos are expected under /logo/ as the station id with a .gif suffix, served as image/gif.
    auto logo = Get("/logo/" + std::to_string(catalogue->stations.front().id) + ".gif");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->status, 200);
    EXPECT_EQ(logo->body, "GIF89a-logo");
    EXPECT_EQ(logo->get_header_value("Content-Type"), "image/gif");

    const std::pair<std::string, int> cases[] = {
        {"/getConf.jsp", 400},
        {"/getConf.jsp?sysid=8020&version=7001&channelid=6008&userID=k1", 400},
        {"/nothing", 404},
        {"/lists/../../etc/passwd", 400},
        {"/logo/999999.gif", 404},
    };
    for (const auto& [target, status] : cases) {
        auto answer = Get(target);
        ASSERT_TRUE(answer) << target;
        EXPECT_EQ(answer->status, status) << target;
    }
}

}  // namespace
}  // namespace korvale::directory
