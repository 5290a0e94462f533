// The shipped nginx configuration in front of the service: a real nginx on
// loopback with a temporary prefix, run as a single foreground process.

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "atomic_file.h"
#include "curl_global.h"
#include "directory_answers.h"
#include "directory_http.h"
#include "fake_directory_server.h"
#include "gzip_bytes.h"
#include "http_client.h"
#include "list_refresh.h"
#include "publisher.h"
#include "seed_import.h"
#include "session.h"
#include "sqlite_store.h"
#include "sync_worker.h"
#include "temp_dir.h"

extern char** environ;

namespace korvale::directory {
namespace {

namespace fs = std::filesystem;
constexpr std::chrono::milliseconds kPatience{20000};
const fs::path kNginx = "/usr/sbin/nginx";

std::string Replaced(std::string text, std::string_view from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

int PortOf(const std::string& address) {
    return std::stoi(address.substr(address.rfind(':') + 1));
}

// nginx with the shipped configuration, its root, listening port and
// upstream swapped for the test's; stopped and reaped when destroyed.
class Nginx final {
  public:
    Nginx(const fs::path& prefix, const fs::path& root, int upstreamPort)
        : port_(PortOf(test::FakeDirectoryServer::ClosedAddress())) {
        std::string site;
        EXPECT_TRUE(
            ReadWholeFile(fs::path(KORVALE_SOURCE_DIR) / "directory/nginx/korvale.conf", site));
        site = Replaced(site, "listen 8080;", "listen 127.0.0.1:" + std::to_string(port_) + ";");
        site = Replaced(site, "root /var/lib/korvale/www;", "root " + root.string() + ";");
        site = Replaced(site, "server 127.0.0.1:8021;",
                        "server 127.0.0.1:" + std::to_string(upstreamPort) + ";");
        const auto p = prefix.string();
        const std::string main =
            "daemon off;\nmaster_process off;\npid " + p + "/nginx.pid;\nerror_log " + p +
            "/error.log;\nevents { worker_connections 256; }\n"
            "http {\n access_log off;\n client_body_temp_path " +
            p + "/body;\n proxy_temp_path " + p + "/proxy;\n" + " fastcgi_temp_path " + p +
            "/fastcgi;\n uwsgi_temp_path " + p + "/uwsgi;\n scgi_temp_path " + p +
            "/scgi;\n include " + p + "/korvale.conf;\n}\n";
        EXPECT_TRUE(WriteFileAtomically(prefix / "korvale.conf", site));
        EXPECT_TRUE(WriteFileAtomically(prefix / "nginx.conf", main));
        const std::string conf = p + "/nginx.conf";
        const std::string log = p + "/error.log";
        const char* argv[] = {kNginx.c_str(), "-p", p.c_str(),   "-c",
                              conf.c_str(),   "-e", log.c_str(), nullptr};
        if (posix_spawn(&pid_, kNginx.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            pid_ = -1;
    }
    ~Nginx() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // Waits until nginx answers; false when it did not in time.
    bool Ready() const {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            httplib::Client client("127.0.0.1", port_);
            client.set_connection_timeout(1, 0);
            if (client.Get("/"))
                return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                return false;  // it ended: a configuration error
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    int port_;
    pid_t pid_ = -1;
};

class NginxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kNginx))
            GTEST_SKIP() << "nginx is not installed";
        auto seed = ImportListFolder(fs::path(KORVALE_SOURCE_DIR) / "resources/seed");
        ASSERT_TRUE(seed) << seed.message();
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

    httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", nginx->Port());
        client.set_read_timeout(20, 0);
        client.set_decompress(false);
        return client.Get(target.c_str(), headers);
    }

    // One program start against nginx; the list flags it ended with.
    std::vector<int> StartProgram() {
        Session session;
        session.DataDir = data.Slashed();
        session.AppDir = data.Slashed();
        session.SyncWorkerRun = RunFlag::Run;
        HttpClient client;
        std::atomic<bool> idled{false};
        auto worker = std::make_shared<TMyThread>(session, client, nullptr, nginx->Address());
        worker->SetTrace([&](const std::string&) {
            idled = true;
            session.Changed.Notify();
        });
        EXPECT_TRUE(session.SyncWorker.Start(worker));
        EXPECT_TRUE(session.Changed.WaitFor(kPatience, [&] { return idled.load(); }));
        std::vector<int> flags{session.AreaListReady.load(), session.RecommendListReady.load(),
                               session.ChannelListReady.load()};
        session.SyncWorkerRun = RunFlag::AskedToStop;
        EXPECT_TRUE(worker->WaitFinished(kPatience));
        session.SyncWorker.Join();
        return flags;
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
    EXPECT_LT(zipped->body.size(), first->body.size() / 2);
    auto unzipped = GunzipBytes(zipped->body);
    ASSERT_TRUE(unzipped) << unzipped.message();
    EXPECT_EQ(*unzipped, first->body);

    // A changed catalogue is a new file: the old validator no longer matches.
    auto catalogue = store.ReadCatalogue();
    ASSERT_TRUE(catalogue);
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
