/*
 * Runs the synchronisation worker end to end against a loopback fake directory server. Each test
 * prepares a session and a data folder, starts a TMyThread and waits for it to report idle through
 * its trace callback. It then checks the requests the server recorded, the files left in the
 * folder, the session flags and the captured log. The fixture's callback stores the last trace
 * text, raises an idle flag and notifies session.Changed so waiters re-check. SynchroniseOnce does
 * the same on a caller's own Session, then asks the worker to stop and joins it before its locals
 * go. A counting worker stands in for the logo worker so restarts can be counted.
 */
#include "sync_worker.h"

#include <atomic>
#include <filesystem>

#include "account_file.h"
#include "captured_log.h"
#include "list_refresh.h"
#include "server_fixture.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;
using test::Endpoint;
using test::Failure;
using test::kPatience;

// A logo worker stand-in that only counts its runs.
class CountingWorker final : public Worker {
  public:
    // Holds references only, so the counter and the signal must outlive the worker; in StartWorker
    // both are fixture members.
    CountingWorker(std::atomic<int>& runs, ChangeSignal& changed)
        : runs_(runs), changed_(changed) {}

  protected:
    // Each run bumps the shared counter and then notifies the change signal, so anyone waiting on
    // that signal re-checks a predicate on the count at once.
    void Execute() override {
        ++runs_;
        changed_.Notify();
    }

  private:
    std::atomic<int>& runs_;
    ChangeSignal& changed_;
};

// Shared state below is written from the worker thread and read from the test thread, hence the
// atomics and the mutex around the trace text.
class SyncWorkerTest : public test::ServerFixture {
  protected:
    // Starts the worker against the loopback server (or `directory`).
    std::shared_ptr<TMyThread> StartWorker(std::string directory = {}) {
        // The third argument is the factory the worker calls for a logo worker. Every call builds
        // a fresh CountingWorker and bumps logoWorkersMade, so a test can tell a new worker from a
        // reused one. An empty directory falls back to the fake server's address.
        auto worker = std::make_shared<TMyThread>(
            session, client,
            [this] {
                auto logo = std::make_shared<CountingWorker>(logoRuns, session.Changed);
                Keep(logo);
                ++logoWorkersMade;
                return logo;
            },
            directory.empty() ? server.Address() : directory);
        // The text is stored before idle is raised and Changed is notified. A waiter that sees
        // idle therefore also finds the text it belongs to.
        worker->SetTrace([this](const std::string& text) {
            {
                std::lock_guard lock(tracedMutex);
                traced = text;
            }
            ++traces;
            idle = true;
            session.Changed.Notify();
        });
        return Started(worker);
    }

    // Waits until the synchronisation is over and the worker idles.
    bool Synchronised() {
        // Becomes true at the first trace; idle is never reset, so later calls return at once.
        return WaitUntil([this] { return idle.load(); });
    }

    // One whole synchronisation on a session of the test's own: runs the
    // worker until it idles, then stops it. False when either wait runs out.
    bool SynchroniseOnce(Session& s) {
        // A local flag rather than the fixture's, so each case with its own Session starts from
        // false.
        std::atomic<bool> idled{false};
        auto worker = std::make_shared<TMyThread>(s, client, nullptr, server.Address());
        // The callback captures this frame by reference, which is why the thread is joined before
        // returning.
        worker->SetTrace([&](const std::string&) {
            idled = true;
            s.Changed.Notify();
        });
        // A worker that cannot be started makes the whole call false without waiting.
        if (!s.SyncWorker.Start(worker))
            return false;
        const bool synchronised = s.Changed.WaitFor(kPatience, [&] { return idled.load(); });
        // The stop is asked for even when the wait above ran out, so the thread still ends and is
        // joined before the frame is left.
        s.SyncWorkerRun = RunFlag::AskedToStop;
        const bool ended = worker->WaitFinished(kPatience);
        s.SyncWorker.Join();  // the trace above refers to this frame
        return ended && synchronised;
    }

    // Only the paths, in the order the server received them, so query strings don't affect the
    // comparisons.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& r : server.Requests())
            paths.push_back(r.path);
        return paths;
    }

    std::atomic<bool> idle{false};
    std::atomic<int> traces{0};
    std::mutex tracedMutex;
    std::string traced;  // the last trace text, under tracedMutex

    // Returns a copy taken under the lock, since the worker thread may overwrite the text at any
    // moment.
    std::string Traced() {
        std::lock_guard lock(tracedMutex);
        return traced;
    }
    std::atomic<int> logoRuns{0};
    std::atomic<int> logoWorkersMade{0};
};

// A full synchronisation requests these in the order listed: lookup, configuration, the three
// lists, the upgrade only for an account of another version, and the alternative list last.
const std::string kLookup = "/getAppServer.jsp";
const std::string kConfig = "/getConf.jsp";
const std::string kUpgrade = "/channelServ/updateV.jsp";
const std::string kArea = "/list/area_list.txt";
const std::string kRecommend = "/list/recommend_list.txt";
const std::string kChannel = "/list/channel_list.txt";
const std::string kAlt = "/lists/alt.txt";

// A first start has no account file: the server's new account is written as four CRLF-separated
// lines with no line end after the last. No upgrade is requested.
TEST_F(SyncWorkerTest, FirstStartWritesTheAccountAndRefreshesTheListsWithoutUpgrade) {
    StartWorker();
    ASSERT_TRUE(Synchronised());

    EXPECT_EQ(session.AppServer.Get(), server.Address());
    EXPECT_EQ(session.ServerKnown.load(), 1);
    EXPECT_EQ(session.LogoWorkerRun.load(), RunFlag::Run);
    EXPECT_EQ(dir.Read("8020_idpwd.key"), "u1001\r\np2002\r\n7001\r\n6008");
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{kLookup, kConfig, kArea, kRecommend, kChannel, kAlt}));
    const auto requests = server.Requests();
    // At a first start the configuration query carries no user ID or password, unlike the later
    // cases that start with an account file.
    EXPECT_EQ(requests[0].target, "/getAppServer.jsp?sysid=8020&channelid=7001&version=6008");
    EXPECT_EQ(requests[1].target, "/getConf.jsp?sysid=8020&version=7001&channelid=6008");
    EXPECT_EQ(dir.Read("channel_list.txt"),
              ListFileText(kStationHeader, server.ListRows(Endpoint::ChannelList)));
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
    EXPECT_EQ(Traced(), "my正在运行");
}

// SyncSettled goes from 0 to 1 once the first synchronisation is over.
TEST_F(SyncWorkerTest, SaysItHasSettledAndTracesItsIdleLoopOnlyWhileTheTraceIsWanted) {
    EXPECT_EQ(session.SyncSettled.load(), 0);
    StartWorker();
    ASSERT_TRUE(Synchronised());
    EXPECT_EQ(session.SyncSettled.load(), 1);

    // Idle and unwatched, it sleeps.
    const int before = traces.load();
    // Idle with TraceWanted unset, the worker gives no trace for 1300 ms.
    EXPECT_FALSE(WaitUntil([&] { return traces.load() > before; }, milliseconds(1300)));
    // Watched, it shows that it runs, again and again.
    session.TraceWanted = 1;
    // Two more traces, not one, show that the idle loop traces on each of its passes while
    // TraceWanted is set.
    ASSERT_TRUE(WaitUntil([&] { return traces.load() >= before + 2; }));
    EXPECT_EQ(Traced(), "my正在运行");
}

// An upgrade follows when the third or fourth line differs from the running values, or when the
// fourth is missing. With only two lines nothing is upgraded and the file stays as it was.
TEST_F(SyncWorkerTest, AnAccountFromAnotherVersionIsUpgradedOnceAfterTheRefreshes) {
    struct Case {
        const char* name;
        std::string file;
        bool upgrade;
    };
    const Case cases[] = {
        {"older version", "u9\r\np9\r\n7000\r\n6008", true},
        {"other channel", "u9\r\np9\r\n7001\r\n6000", true},
        {"no fourth line", "u9\r\np9\r\n7001", true},
        {"same version and channel", "u9\r\np9\r\n7001\r\n6008", false},
        {"two lines only", "u9\r\np9\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        Session s;
        Prepare(s, data.Slashed());
        data.Write("8020_idpwd.key", c.file);
        // One fake server serves every case, so its request log is cleared before each.
        server.ClearRequests();

        ASSERT_TRUE(SynchroniseOnce(s));

        // The upgrade slots in after the three lists and before the alternative list.
        auto expected = std::vector<std::string>{kLookup, kConfig, kArea, kRecommend, kChannel};
        if (c.upgrade)
            expected.push_back(kUpgrade);
        expected.push_back(kAlt);
        EXPECT_EQ(Paths(), expected);
        // An existing account's user ID and password are appended to the configuration query,
        // whichever case applies.
        EXPECT_EQ(server.Requests().at(1).target,
                  "/getConf.jsp?sysid=8020&version=7001&channelid=6008&userID=u9&password=p9");
        if (c.upgrade) {
            // With the upgrade present it is the second-to-last request, just before the
            // alternative list.
            EXPECT_EQ(server.Requests().at(expected.size() - 2).target,
                      "/channelServ/updateV.jsp?userID=u9&password=p9&version=7001&channelid=6008");
            // After an upgrade the file keeps the credentials but carries the running values on
            // its last two lines.
            EXPECT_EQ(data.Read("8020_idpwd.key"), "u9\r\np9\r\n7001\r\n6008");
        } else {
            EXPECT_EQ(data.Read("8020_idpwd.key"), c.file);
        }
        // SynchroniseOnce asked for the stop, so Stopped here shows the worker acknowledged it on
        // its way out.
        EXPECT_EQ(s.SyncWorkerRun.load(), RunFlag::Stopped);
    }
}

// A file that is empty, too short, too long, binary or holds a value with a space is treated as no
// account at all.
TEST_F(SyncWorkerTest, ADamagedAccountFileIsDiscardedAndANewAccountRequested) {
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one line", "u9"},
        {"five lines", "u9\r\np9\r\n7001\r\n6008\r\nHost: x"},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0&password=x", 21)},
        {"a value with a space", "u9 x\r\np9\r\n7000\r\n6008"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        Session s;
        Prepare(s, data.Slashed());
        data.Write("8020_idpwd.key", c.file);
        server.ClearRequests();
        test::CapturedLog log;

        ASSERT_TRUE(SynchroniseOnce(s));

        // Asked as at a first start, so nothing of the damaged file was sent.
        EXPECT_EQ(Paths(),
                  (std::vector<std::string>{kLookup, kConfig, kArea, kRecommend, kChannel, kAlt}));
        EXPECT_EQ(server.Requests().at(1).target,
                  "/getConf.jsp?sysid=8020&version=7001&channelid=6008");
        // Replaced with the server's new account, exactly as at a first start.
        EXPECT_EQ(data.Read("8020_idpwd.key"), "u1001\r\np2002\r\n7001\r\n6008");
        // The rewritten file is readable and writable by its owner alone.
        EXPECT_EQ(std::filesystem::status(data.Path() / "8020_idpwd.key").permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_NE(log.Text().find("8020_idpwd.key is damaged"), std::string::npos) << log.Text();
    }
}

TEST_F(SyncWorkerTest, LogsItsStepsAndWhyItStoppedButNeverThePassword) {
    struct Case {
        const char* name;
        std::string account;  // empty: first start, with the server's new account
        std::string folder;   // under the test's folder; "missing/" cannot be written
        Endpoint failing;     // Endpoint::Lookup: nothing fails
        std::vector<std::string> logged;
    };
    // Each case lists log fragments that must appear; the last one points the data folder at a
    // folder that does not exist.
    const Case cases[] = {
        {"first start",
         "",
         "",
         Endpoint::Lookup,
         {"Application server " + server.Address(), "No account yet", "area_list.txt refreshed",
          "recommend_list.txt refreshed", "channel_list.txt refreshed", "Synchronisation done"}},
        {"upgrade of an account of another version",
         "u9\r\nsecret99\r\n7000\r\n6008",
         "",
         Endpoint::Lookup,
         {"Account written by version 7000",
          "GET http://" + server.Address() + "/channelServ/updateV.jsp: ok",
          "Synchronisation done"}},
        {"a list that fails",
         "u9\r\nsecret99\r\n7001\r\n6008",
         "",
         Endpoint::RecommendList,
         {"recommend_list.txt not downloaded", "HTTP 500",
          "channel_list.txt not refreshed: an earlier list failed", "Synchronisation done"}},
        {"an account that cannot be written",
         "",
         "missing/",
         Endpoint::Lookup,
         {"Synchronisation stopped: cannot create", "missing/8020_idpwd.key"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        Session s;
        Prepare(s, data.Slashed() + c.folder);
        if (!c.account.empty())
            data.Write("8020_idpwd.key", c.account);
        // The server is shared, and the third case leaves the recommend list failing, so that
        // failure is reset first.
        server.SetFailure(Endpoint::RecommendList, Failure::None);
        // Lookup stands for "nothing fails" in this table, so it is never set to fail here.
        if (c.failing != Endpoint::Lookup)
            server.SetFailure(c.failing, Failure::Status500);
        test::CapturedLog log;

        ASSERT_TRUE(SynchroniseOnce(s));

        const std::string text = log.Text();
        for (const auto& piece : c.logged)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        // Neither the server account's password nor the password read from the file may appear
        // anywhere in the log.
        EXPECT_EQ(text.find(test::FakeDirectoryServer::kPassword), std::string::npos) << text;
        EXPECT_EQ(text.find("secret99"), std::string::npos) << text;
    }
}

// The upgrade answers 500, is not retried, and the account file is still rewritten with the
// running values.
TEST_F(SyncWorkerTest, AFailedUpgradeStillRewritesTheAccountFile) {
    dir.Write("8020_idpwd.key", "u9\r\np9\r\n7000\r\n6008");
    server.SetFailure(Endpoint::Upgrade, Failure::Status500);
    StartWorker();
    ASSERT_TRUE(Synchronised());
    EXPECT_EQ(server.CountRequests(kUpgrade), 1u);
    EXPECT_EQ(dir.Read("8020_idpwd.key"), "u9\r\np9\r\n7001\r\n6008");
}

// The update URL is set only with the marker file present and an installer found. The upgrade
// answer's apk= line wins over the configuration, and an empty upgrade answer falls back to it.
TEST_F(SyncWorkerTest, UpdateSignalFollowsTheMarkerAndTheOfferedInstaller) {
    struct Case {
        const char* name;
        bool marker;
        std::optional<std::string> installer;
        std::string account;          // empty: first start
        std::string upgradeAnswer;    // served by the upgrade request
        std::string expectedUrlPath;  // empty: no update
    };
    const Case cases[] = {
        {"marker and installer", true, "apk/setup.exe", "", "", "apk/setup.exe"},
        {"no marker", false, "apk/setup.exe", "", "", ""},
        {"marker, nothing offered", true, std::nullopt, "", "", ""},
        {"upgrade answer searched instead", true, "apk/setup.exe", "u\r\np\r\n7000\r\n6008",
         "apk=apk/newer.exe\n", "apk/newer.exe"},
        {"an empty upgrade answer keeps the configuration", true, "apk/setup.exe",
         "u\r\np\r\n7000\r\n6008", "", "apk/setup.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        Session s;
        Prepare(s, data.Slashed());
        // Preset so the checks can tell "cleared by the worker" from "never touched".
        s.UpdateUrl = std::string("untouched");
        if (c.marker)
            data.Write("updateV.kor", "");
        if (!c.account.empty())
            data.Write("8020_idpwd.key", c.account);
        server.SetInstallerLocation(c.installer);
        server.SetUpgradeAnswer(c.upgradeAnswer);

        ASSERT_TRUE(SynchroniseOnce(s));

        if (!c.expectedUrlPath.empty()) {
            EXPECT_EQ(s.UpdateUrl.Get(), "http://" + server.Address() + "/" + c.expectedUrlPath);
            EXPECT_EQ(s.UpdateSignal.load(), UpdateNotice::CheckFinished);
        } else {
            // With the marker but nothing offered the URL is cleared to empty; without the marker
            // the worker leaves it alone.
            EXPECT_EQ(s.UpdateUrl.Get(), c.marker ? "" : "untouched");
            EXPECT_EQ(s.UpdateSignal.load(), UpdateNotice::Nothing);
        }
    }
}

// A failed configuration still writes an account file with empty user and password lines. No list
// is requested, the old area list stays, and all three ready flags still become 1.
TEST_F(SyncWorkerTest, AFailedConfigurationWritesAnEmptyAccountAndSkipsTheLists) {
    dir.Write("area_list.txt", "old");
    server.SetFailure(Endpoint::Config, Failure::Status500);
    StartWorker();
    ASSERT_TRUE(Synchronised());
    EXPECT_EQ(dir.Read("8020_idpwd.key"), "\r\n\r\n7001\r\n6008");
    EXPECT_EQ(Paths(), (std::vector<std::string>{kLookup, kConfig}));
    EXPECT_EQ(dir.Read("area_list.txt"), "old");
    EXPECT_EQ(session.AreaListReady.load(), 1);
    EXPECT_EQ(session.RecommendListReady.load(), 1);
    EXPECT_EQ(session.ChannelListReady.load(), 1);
}

// The lookup fails with 500 until the test lets it answer, and the worker keeps retrying with
// doubling pauses.
TEST_F(SyncWorkerTest, TheLookupRetriesWithGrowingPausesUntilTheServerAnswers) {
    server.SetFailure(Endpoint::Lookup, Failure::Status500);
    const auto started = std::chrono::steady_clock::now();
    StartWorker();
    // Pauses of 1, 2, 4 ... 128 ms come before the eighth attempt.
    ASSERT_TRUE(server.WaitForRequests(kLookup, 8, kPatience));
    // 255 ms is 1+2+4+...+128, the sum of the pauses the comment above lists.
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(255));
    EXPECT_EQ(session.ServerKnown.load(), 0);

    server.SetFailure(Endpoint::Lookup, Failure::None);
    ASSERT_TRUE(Synchronised());
    EXPECT_EQ(session.ServerKnown.load(), 1);
}

// Closing must end the worker within the window's wait whether the lookup hangs or is refused, and
// whether or not ClosingFlag is set as well.
TEST_F(SyncWorkerTest, ACloseDuringAnEndlessLookupEndsTheWorkerWithinTheClosingWait) {
    struct Case {
        const char* name;
        bool hang;         // else the directory server refuses
        bool closingFlag;  // the window sets it first; a bare run flag of 0 stops too
    };
    const Case cases[] = {{"hanging lookup", true, true},
                          {"refused lookup", false, true},
                          {"run flag alone", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // Set up by hand rather than with Prepare, with the run flag raised so the worker loop
        // starts.
        s.DataDir = dir.Slashed();
        s.SyncWorkerRun = RunFlag::Run;
        server.SetFailure(Endpoint::Lookup, c.hang ? Failure::Hang : Failure::None);
        server.ClearRequests();
        // The refused case points at an address where nothing listens, so each lookup fails at
        // once.
        const auto directory =
            c.hang ? server.Address() : test::FakeDirectoryServer::ClosedAddress();
        auto worker = std::make_shared<TMyThread>(s, client, nullptr, directory);
        ASSERT_TRUE(s.SyncWorker.Start(worker));
        if (c.hang) {
            // For a hanging lookup, the stop is asked for only once the request is in flight.
            ASSERT_TRUE(server.WaitForRequests(kLookup, 1, kPatience));
        }

        if (c.closingFlag)
            s.ClosingFlag = 1;
        s.SyncWorkerRun = RunFlag::AskedToStop;
        // The window waits at most 11 ticks of 100 ms for its workers.
        EXPECT_TRUE(s.Changed.WaitFor(milliseconds(1100),
                                      [&] { return s.SyncWorkerRun.load() == RunFlag::Stopped; }));
        EXPECT_TRUE(worker->WaitFinished(kPatience));
        // Ended early, the lookup never succeeded and no HTTP request is left counted as busy.
        EXPECT_EQ(s.ServerKnown.load(), 0);
        EXPECT_EQ(s.HttpBusy.load(), 0);
        // Frees the hung handler on the server before the next case reuses it.
        server.ReleaseHangs();
    }
}

// A restart asked for while the lookup hangs is not answered then: no logo worker is made and the
// request stays at 1.
TEST_F(SyncWorkerTest, StartsAFreshLogoWorkerForEachRestartRequestOnceIdle) {
    session.LogoRestartRequest = 1;  // asked for while the worker still synchronises
    server.SetFailure(Endpoint::Lookup, Failure::Hang);
    StartWorker();
    ASSERT_TRUE(server.WaitForRequests(kLookup, 1, kPatience));
    EXPECT_EQ(logoWorkersMade.load(), 0);
    EXPECT_EQ(session.LogoRestartRequest.load(), 1);

    // Once the hang is released and the worker idles, it clears the request and runs one fresh
    // logo worker.
    server.ReleaseHangs();
    ASSERT_TRUE(WaitUntil([&] { return logoRuns.load() == 1; }));
    EXPECT_EQ(session.LogoRestartRequest.load(), 0);
    EXPECT_TRUE(session.LogoWorker);

    // A second request builds a second worker rather than rerunning the first.
    session.LogoRestartRequest = 1;
    ASSERT_TRUE(WaitUntil([&] { return logoRuns.load() == 2; }));
    EXPECT_EQ(logoWorkersMade.load(), 2);
}

// Closing with a restart still pending ends with LogoWorkerRun at Stopped, yet no logo worker is
// ever made.
TEST_F(SyncWorkerTest, ARestartLeftUnansweredAtCloseReportsTheLogoWorkersStopped) {
    server.SetFailure(Endpoint::Lookup, Failure::Hang);
    StartWorker();
    ASSERT_TRUE(server.WaitForRequests(kLookup, 1, kPatience));
    session.LogoRestartRequest = 1;  // the asking worker has ended

    session.ClosingFlag = 1;
    session.LogoWorkerRun = RunFlag::AskedToStop;
    session.SyncWorkerRun = RunFlag::AskedToStop;
    EXPECT_TRUE(WaitUntil([&] { return session.LogoWorkerRun.load() == RunFlag::Stopped; }));
    EXPECT_EQ(logoWorkersMade.load(), 0);
    server.ReleaseHangs();
}

// A data folder that does not exist stops the synchronisation after the configuration. The failure
// is recorded, but the worker still idles, answers restart requests and stops when asked.
TEST_F(SyncWorkerTest, AnAccountFileThatCannotBeWrittenEndsTheSynchronisationButNotTheService) {
    session.DataDir = dir.Slashed() + "missing/";
    auto worker = StartWorker();
    ASSERT_TRUE(Synchronised());
    EXPECT_EQ(Paths(), (std::vector<std::string>{kLookup, kConfig}));
    EXPECT_FALSE(worker->Failure().ok());

    session.LogoRestartRequest = 1;
    EXPECT_TRUE(WaitUntil([&] { return logoRuns.load() == 1; }));
    session.SyncWorkerRun = RunFlag::AskedToStop;
    EXPECT_TRUE(WaitUntil([&] { return session.SyncWorkerRun.load() == RunFlag::Stopped; }));
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// The alternative list is fetched last. Only a readable answer replaces the old file, and a bare
// rows answer gets the id|url header put in front. Every failure keeps the old file while the rest
// of the synchronisation still completes.
TEST_F(SyncWorkerTest, TheAlternativeListComesLastAndOnlyAGoodAnswerReplacesIt) {
    const std::string old = "id|url\r\n100002|http://127.0.0.1:1/old\n";
    const std::string rowsOnly = "100002|http://127.0.0.1:1/b2\n";
    struct Case {
        const char* name;
        Failure failure;
        std::string served;    // empty: the server's sample list
        std::string expected;  // the file afterwards; empty: the served list
    };
    const Case cases[] = {
        {"answered", Failure::None, "", ""},
        {"rows without the header", Failure::None, rowsOnly, "id|url\r\n" + rowsOnly},
        {"not on the server", Failure::Status404, "", old},
        {"an error page", Failure::Garbage, "", old},
        {"binary garbage", Failure::None, std::string("\x01\x02\xff\x00zz", 6), old},
        {"empty", Failure::EmptyBody, "", old},
        {"dropped", Failure::Drop, "", old},
        {"hanging", Failure::Hang, "", old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        Session s;
        Prepare(s, data.Slashed());
        // Marker and installer location make the update check run, so its signal can be checked
        // below.
        data.Write("updateV.kor", "");
        data.Write("channel_alt.txt", old);
        server.SetInstallerLocation("apk/setup.exe");
        server.SetList(Endpoint::AltList, c.served.empty() ? test::SampleAltList() : c.served);
        server.SetFailure(Endpoint::AltList, c.failure);
        server.ClearRequests();

        std::atomic<bool> idled{false};
        auto worker = std::make_shared<TMyThread>(s, client, nullptr, server.Address());
        worker->SetTrace([&](const std::string&) {
            idled = true;
            s.Changed.Notify();
        });
        ASSERT_TRUE(s.SyncWorker.Start(worker));
        // A hanging request never finishes, so the case waits for the request instead of the idle
        // trace. By then the update check has already finished, showing it ran before the
        // alternative list.
        if (c.failure == Failure::Hang) {
            // Everything the listener waits for is done before the request.
            ASSERT_TRUE(server.WaitForRequests(kAlt, 1, kPatience));
            EXPECT_EQ(s.UpdateSignal.load(), UpdateNotice::CheckFinished);
        } else {
            EXPECT_TRUE(s.Changed.WaitFor(kPatience, [&] { return idled.load(); }));
        }
        s.SyncWorkerRun = RunFlag::AskedToStop;
        EXPECT_TRUE(worker->WaitFinished(kPatience));
        s.SyncWorker.Join();  // the trace above refers to this frame

        EXPECT_EQ(Paths(),
                  (std::vector<std::string>{kLookup, kConfig, kArea, kRecommend, kChannel, kAlt}));
        EXPECT_EQ(data.Read("channel_alt.txt"),
                  c.expected.empty() ? test::SampleAltList() : c.expected);
        EXPECT_EQ(s.AreaListReady.load(), 1);
        EXPECT_EQ(s.RecommendListReady.load(), 1);
        EXPECT_EQ(s.ChannelListReady.load(), 1);
        EXPECT_EQ(data.Read("channel_list.txt"),
                  ListFileText(kStationHeader, server.ListRows(Endpoint::ChannelList)));
        EXPECT_EQ(s.UpdateSignal.load(), UpdateNotice::CheckFinished);
        EXPECT_EQ(s.UpdateUrl.Get(), "http://" + server.Address() + "/apk/setup.exe");
        // ListsRefreshed is 1 even when the alternative list failed.
        EXPECT_EQ(s.ListsRefreshed.load(), 1);
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// A start against an unchanged catalogue downloads no list: each is answered
// 304, no file is rewritten, and the flags, the chain and the update offer
// behave as after a whole download.
TEST_F(SyncWorkerTest, ASecondStartAgainstAnUnchangedCatalogueRewritesNoList) {
    // The server answers conditional list requests with 304 when nothing changed, which the second
    // start relies on.
    server.SetListValidation(test::ListValidation::Both);
    server.SetInstallerLocation("apk/setup.exe");
    test::TempDir data;
    data.Write("updateV.kor", "");
    const char* const names[] = {"area_list.txt", "recommend_list.txt", "channel_list.txt",
                                 "channel_alt.txt"};
    {
        // The first session lives in its own scope, so it is gone before the second one starts on
        // the same folder.
        Session first;
        Prepare(first, data.Slashed());
        ASSERT_TRUE(SynchroniseOnce(first));
        EXPECT_EQ(first.ListsRefreshed.load(), 1);
    }
    std::vector<std::string> contents;
    std::vector<std::filesystem::file_time_type> writtenAt;
    for (const char* name : names) {
        contents.push_back(data.Read(name));
        // Contents and write times are recorded to prove below that no file was rewritten.
        writtenAt.push_back(std::filesystem::last_write_time(data.Path() / name));
    }

    Session second;
    Prepare(second, data.Slashed());
    // Cleared so the checks at the end show this second run set them again.
    second.AreaListReady = 0;
    second.RecommendListReady = 0;
    second.ChannelListReady = 0;
    const auto notModified = server.NotModifiedAnswers();
    server.ClearRequests();
    ASSERT_TRUE(SynchroniseOnce(second));

    EXPECT_EQ(Paths(),
              (std::vector<std::string>{kLookup, kConfig, kArea, kRecommend, kChannel, kAlt}));
    // Four 304 answers, one for each of the three lists and the alternative list.
    EXPECT_EQ(server.NotModifiedAnswers(), notModified + 4);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(data.Read(names[i]), contents[i]) << names[i];
        EXPECT_EQ(std::filesystem::last_write_time(data.Path() / names[i]), writtenAt[i])
            << names[i];
    }
    EXPECT_EQ(second.AreaListReady.load(), 1);
    EXPECT_EQ(second.RecommendListReady.load(), 1);
    EXPECT_EQ(second.ChannelListReady.load(), 1);
    // Nothing was downloaded, so ListsRefreshed stays 0, against 1 after the first start.
    EXPECT_EQ(second.ListsRefreshed.load(), 0);
    EXPECT_EQ(second.UpdateSignal.load(), UpdateNotice::CheckFinished);
    EXPECT_EQ(second.UpdateUrl.Get(), "http://" + server.Address() + "/apk/setup.exe");
}

}  // namespace
}  // namespace korvale
