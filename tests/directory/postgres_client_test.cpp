// A program's starts against the whole directory: nginx in front, the
// service behind it on PostgreSQL, the lists published from the same
// database.

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>

#include "curl_global.h"
#include "directory_answers.h"
#include "directory_http.h"
#include "http_client.h"
#include "list_refresh.h"
#include "nginx_process.h"
#include "postgres_cluster.h"
#include "postgres_store.h"
#include "program_start.h"
#include "publisher.h"
#include "seed_import.h"
#include "session.h"
#include "sync_worker.h"
#include "temp_dir.h"

namespace korvale::directory {
namespace {

namespace fs = std::filesystem;
// Twenty seconds; StartProgram hands it to RunProgramStart, which spends up to this long waiting
// for the worker to go idle and up to this long again waiting for it to finish.
constexpr std::chrono::milliseconds kPatience{20000};

// A request as nginx logged it.
struct Logged {
    std::string method, uri;
    int status = 0;
    long bytes = 0;  // headers and body as sent
};

// Each line is read as its first four whitespace-separated fields: method, uri, status, bytes.
// Later fields are ignored, and a line where any of the four fails to parse, such as a blank one,
// is dropped. A log that cannot be opened gives an empty vector.
std::vector<Logged> ReadAccessLog(const fs::path& file) {
    std::vector<Logged> requests;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Logged logged;
        if (fields >> logged.method >> logged.uri >> logged.status >> logged.bytes)
            requests.push_back(logged);
    }
    return requests;
}

class PostgresClientTest : public test::PostgresDatabaseTest {
  protected:
    // Each step builds on the one before. The base gives a fresh database, the seed lists go into
    // it, and they are published from it into www for nginx to serve. The service then listens on
    // a system-chosen port (0), and nginx is started in front of that port.
    void SetUp() override {
        PostgresDatabaseTest::SetUp();
        // The base's GTEST_SKIP or failed ASSERT only returns from the base SetUp, so the skip or
        // failure has to be checked again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!fs::exists(test::kNginx))
            GTEST_SKIP() << "nginx is not installed";
        store = std::make_unique<PostgresStore>(conninfo);
        auto seed = ImportListFolder(fs::path(KORVALE_SOURCE_DIR) / "resources/seed");
        ASSERT_TRUE(seed) << seed.message();
        ASSERT_TRUE(store->ReplaceLists(*seed));
        ASSERT_TRUE(PublishFromStore());
        answers = std::make_unique<DirectoryAnswers>(*store, "");
        http = std::make_unique<DirectoryHttp>(*answers);
        ASSERT_TRUE(http->Start("127.0.0.1", 0));
        nginx = std::make_unique<test::Nginx>(prefix.Path(), www.Path(), http->Port());
        ASSERT_TRUE(nginx->Ready()) << "nginx did not start; see its error.log";
    }

    // The files nginx serves are written from what PostgreSQL gives back, not from the seed
    // directly. Returns false if either the read or the publish fails.
    bool PublishFromStore() {
        auto catalogue = store->ReadCatalogue();
        return catalogue && Publish(*catalogue, std::nullopt, www.Path());
    }

    // One program start; the list flags it ended with.
    std::vector<int> StartProgram() {
        // On failure the test is marked failed, and an empty vector is returned so the flag
        // comparison in the caller fails too.
        auto flags = test::RunProgramStart(data, nginx->Address(), kPatience);
        EXPECT_TRUE(flags) << "the start did not finish";
        return flags.value_or(std::vector<int>{});
    }

    // The requests nginx logged since the last call.
    std::vector<Logged> NewRequests() {
        auto all = ReadAccessLog(nginx->AccessLog());
        // The whole log is reread each time and the first seen_ entries are skipped. For example,
        // 10 entries after the first start sets seen_ to 10, and a later log of 14 entries yields
        // the last 4.
        std::vector<Logged> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    // The status nginx gave each list file among `requests`.
    static std::map<std::string, int> ListStatuses(const std::vector<Logged>& requests) {
        std::map<std::string, int> statuses;
        for (const auto& r : requests) {
            // rfind from position 0 is a prefix test. When a list appears twice, the later
            // request's status wins.
            if (r.uri.rfind("/lists/", 0) == 0)
                statuses[r.uri] = r.status;
        }
        return statuses;
    }

    // Each file in the data folder with its date.
    std::map<std::string, fs::file_time_type> DataFiles() const {
        std::map<std::string, fs::file_time_type> files;
        // Only the top level of the folder is listed. A file rewritten with the same text still
        // shows as a change through its write time.
        for (const auto& entry : fs::directory_iterator(data.Path()))
            files[entry.path().filename().string()] = fs::last_write_time(entry.path());
        return files;
    }

    CurlGlobal curl;
    test::TempDir prefix;
    test::TempDir www;
    test::TempDir data;
    std::unique_ptr<PostgresStore> store;
    std::unique_ptr<DirectoryAnswers> answers;
    std::unique_ptr<DirectoryHttp> http;
    std::unique_ptr<test::Nginx> nginx;
    std::size_t seen_ = 0;
};

// The four list files under /lists/, all with one status, in the shape ListStatuses returns.
const std::map<std::string, int> kEveryList(int status) {
    return {{"/lists/alt.txt", status},
            {"/lists/area.txt", status},
            {"/lists/channel.txt", status},
            {"/lists/recommend.txt", status}};
}

TEST_F(PostgresClientTest, AFirstStartGetsAnAccountAndTheListsAndASecondOnlyRevalidates) {
    // The three flags are area, recommend and channel, in the order RunProgramStart collects them.
    EXPECT_EQ(StartProgram(), (std::vector<int>{1, 1, 1}));
    const auto account = data.Read("8020_idpwd.key");
    // On a fresh database the first account issued is k1.
    EXPECT_EQ(account.substr(0, 4), "k1\r\n");
    // The channel and area files are the published text behind a header, while the alt file is
    // kept exactly as served.
    EXPECT_EQ(data.Read("channel_list.txt"),
              ListFileText(kStationHeader, www.Read("lists/channel.txt")));
    EXPECT_EQ(data.Read("area_list.txt"), ListFileText(kAreaHeader, www.Read("lists/area.txt")));
    EXPECT_EQ(data.Read("channel_alt.txt"), www.Read("lists/alt.txt"));
    const auto first = NewRequests();
    // The data folder starts empty, so the first start must fetch every list whole.
    EXPECT_EQ(ListStatuses(first), kEveryList(200));

    // Nothing changed: every list is answered 304 with headers only, no file
    // in the data folder is written again, and no account is issued.
    const auto before = DataFiles();
    EXPECT_EQ(StartProgram(), (std::vector<int>{1, 1, 1}));
    const auto second = NewRequests();
    EXPECT_EQ(ListStatuses(second), kEveryList(304));
    long listBytes = 0;
    for (const auto& r : second) {
        if (r.uri.rfind("/lists/", 0) == 0)
            listBytes += r.bytes;
    }
    // This allows 400 bytes per 304 across the four lists, 1600 in all; a list sent whole would go
    // past it.
    EXPECT_LT(listBytes, 4 * 400) << "more than the headers of four 304s";
    // Equal names and write times mean no file in the data folder was added, removed or rewritten.
    EXPECT_EQ(DataFiles(), before);
    EXPECT_EQ(data.Read("8020_idpwd.key"), account);

    // Publishing a change: only the lists it touched come whole.
    auto catalogue = store->ReadCatalogue();
    ASSERT_TRUE(catalogue);
    // Only one area's English name changes, so only area.txt should differ once published.
    catalogue->areas.front().nameEn += "!";
    ASSERT_TRUE(store->ReplaceLists(*catalogue));
    ASSERT_TRUE(PublishFromStore());
    EXPECT_EQ(StartProgram(), (std::vector<int>{1, 1, 1}));
    auto third = kEveryList(304);
    third["/lists/area.txt"] = 200;
    EXPECT_EQ(ListStatuses(NewRequests()), third);
    EXPECT_EQ(data.Read("area_list.txt"), ListFileText(kAreaHeader, www.Read("lists/area.txt")));

    // A fresh issue now gives k2, which shows the three starts together took only k1.
    auto accounts = store->IssueAccount();  // the later starts were issued nothing
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->userId, "k2");
}

TEST_F(PostgresClientTest, BadRequestsThroughNginxGetAClientError) {
    // The cases are: no parameters, a userID without a password, a query of 20000 characters, a
    // path climbing out of /lists/, and a path nothing serves.
    const std::pair<std::string, int> cases[] = {
        {"/getConf.jsp", 400},
        {"/getConf.jsp?sysid=8020&version=7001&channelid=6008&userID=k1", 400},
        {"/getConf.jsp?" + std::string(20000, 'q'), 414},
        {"/lists/../../etc/passwd", 400},
        {"/nothing", 404},
    };
    for (const auto& [target, status] : cases) {
        // Each case uses its own client, so a connection closed after an error does not carry into
        // the next case.
        httplib::Client client("127.0.0.1", nginx->Port());
        client.set_read_timeout(20, 0);
        auto answer = client.Get(target.c_str());
        // Targets are cut to 80 characters so the 20000-character case does not flood the output.
        ASSERT_TRUE(answer) << target.substr(0, 80);
        EXPECT_EQ(answer->status, status) << target.substr(0, 80);
    }
}

}  // namespace
}  // namespace korvale::directory
