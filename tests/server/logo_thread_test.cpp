/*
 * Drives TLogoThread, the worker that shows the current station's logo, against the loopback
 * server through a view that records what it is asked to show. The fixture points the session at
 * the server and seeds last.kor. The worker then picks a station id, shows a cached <id>.gif or
 * fetches /logo/<id>.gif and caches it, and stores the id it finished in ShownLogoId. The view
 * notifies session.Changed on every record and every trace pass, so tests can wait for outcomes
 * and count passes. Further cases cover a first run from recommend_list.txt, waiting for the
 * server, ids that are not digits, stopping, and restarts handled by TMyThread.
 */
#include "logo_thread.h"

#include <atomic>
#include <filesystem>

#include "atomic_file.h"
#include "logo_download.h"
#include "server_fixture.h"
#include "sync_worker.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;
using test::Endpoint;
using test::Failure;
using test::kPatience;

// Every served or cached logo starts with this prefix, so it passes the view's GIF8 check. The id
// appended after it lets a test tell which logo was shown.
constexpr std::string_view kGif = "GIF89a-logo-of-";

// Records what the worker shows. A file "decodes" when it starts with "GIF8".
class RecordingLogoView final : public LogoView {
  public:
    explicit RecordingLogoView(ChangeSignal& changed) : changed_(changed) {}

    // A false result here is what the worker sees when a cached file is no picture.
    bool ShowLogoFile(const std::string& path) override {
        std::string bytes;
        const bool decodes = ReadWholeFile(path, bytes) && bytes.rfind("GIF8", 0) == 0;
        Record(decodes ? "logo " + bytes : "undecodable " + path);
        return decodes;
    }
    // While defaultFailures is above zero, each call fails and counts it down by one. Setting it
    // to 3 makes exactly three calls fail before the fourth succeeds.
    bool ShowDefaultLogo() override {
        const bool shown = defaultFailures.load() == 0;
        if (!shown)
            --defaultFailures;
        Record(shown ? "default" : "default failed");
        return shown;
    }
    void ShowStationName(const std::string& name) override { Record("name " + name); }
    void ShowStatus(const std::string& text) override { Record("status " + text); }
    // The trace text is ignored. Each call counts one worker pass and wakes waiters, which is how
    // Passes measures progress.
    void ShowTrace(const std::string&) override {
        ++passes;
        changed_.Notify();
    }

    std::vector<std::string> Shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::string Last() const {
        std::lock_guard lock(mutex_);
        return shown_.empty() ? std::string() : shown_.back();
    }

    std::atomic<int> passes{0};
    std::atomic<int> defaultFailures{0};

  private:
    // Notify runs after the lock scope ends, so a woken waiter calling Shown or Last does not wait
    // on this mutex.
    void Record(std::string what) {
        {
            std::lock_guard lock(mutex_);
            shown_.push_back(std::move(what));
        }
        changed_.Notify();
    }

    ChangeSignal& changed_;
    mutable std::mutex mutex_;
    std::vector<std::string> shown_;
};

class LogoThreadTest : public test::ServerFixture {
  protected:
    // Each test starts with a known server that serves a logo for 100002. Other ids are not served
    // unless a test adds them.
    LogoThreadTest() {
        session.AppServer = server.Address();
        session.ServerKnown = 1;
        server.SetLogo("100002", std::string(kGif) + "100002");
    }

    // Every worker's downloader uses the fixture's shared client, so read timeouts on that client
    // and the logo fetches affect one another.
    std::shared_ptr<TLogoThread> MakeLogoWorker() {
        return std::make_shared<TLogoThread>(session, view, MakeLogoDownloader(session, client));
    }

    // Starts a logo worker resuming `id` from "last.kor".
    std::shared_ptr<TLogoThread> StartResuming(const std::string& id) {
        // last.kor holds the id and then the station name, each ending in CR LF.
        dir.Write("last.kor", id + "\r\n\xD2\xF4\xC0\xD6\xCC\xA8\r\n");  // 音乐台
        // Run lets the worker begin its passes at once instead of holding for release.
        session.LogoWorkerRun = RunFlag::Run;
        return Started(MakeLogoWorker());
    }

    // ShownLogoId is written once the id has been dealt with, whether it got its logo or the
    // default.
    bool ShownId(const std::string& id) {
        return WaitUntil([&] { return session.ShownLogoId.Get() == id; });
    }

    // Waits until the worker has made `count` more passes.
    bool Passes(int count) {
        // The target is counted from the current pass count, so passes made earlier do not satisfy
        // it.
        const int target = view->passes.load() + count;
        return WaitUntil([&] { return view->passes.load() >= target; });
    }

    // The view notifies the session's own signal, so WaitUntil wakes on every record.
    std::shared_ptr<RecordingLogoView> view = std::make_shared<RecordingLogoView>(session.Changed);
};

TEST_F(LogoThreadTest, ResumesTheLastStationAndShowsItsCachedLogoWithoutARequest) {
    dir.Write("100001.gif", std::string(kGif) + "cached");
    StartResuming("100001");
    ASSERT_TRUE(ShownId("100001"));
    EXPECT_EQ(view->Shown(),
              (std::vector<std::string>{"status 准备就绪···", "name 音乐台",
                                        std::string("logo ") + std::string(kGif) + "cached"}));
    EXPECT_EQ(session.LogoStationId.Get(), "100001");
    EXPECT_EQ(session.CurrentStationId.Get(), "100001");
    // Counting under "/" covers every request, so zero means the cached file was shown without
    // contacting the server.
    EXPECT_EQ(server.CountRequests("/"), 0u);
}

TEST_F(LogoThreadTest, FetchesALogoOnceAndShowsItFromTheCacheAfterwards) {
    StartResuming("100002");
    ASSERT_TRUE(ShownId("100002"));
    EXPECT_EQ(view->Last(), "logo " + std::string(kGif) + "100002");
    EXPECT_EQ(dir.Read("100002.gif"), std::string(kGif) + "100002");
    EXPECT_EQ(server.Requests().at(0).target, "/logo/100002.gif");
    // The logo download leaves the shared client's read timeout at 2000 ms.
    EXPECT_EQ(client.ReadTimeout(), milliseconds(2000));

    // 100001 is not served, so this pass shows the default. Switching back must then be answered
    // from the cache, which keeps the request count for 100002 at one.
    session.LogoStationId = std::string("100001");  // not on the server
    ASSERT_TRUE(ShownId("100001"));
    session.LogoStationId = std::string("100002");
    ASSERT_TRUE(ShownId("100002"));
    EXPECT_EQ(server.CountRequests("/logo/100002.gif"), 1u);
    EXPECT_EQ(view->Last(), "logo " + std::string(kGif) + "100002");
}

TEST_F(LogoThreadTest, ALogoMissingOnTheServerGivesTheDefaultAndIsAskedForAgainOnlyWhenWantedAnew) {
    StartResuming("100003");
    ASSERT_TRUE(ShownId("100003"));
    EXPECT_EQ(view->Last(), "default");
    EXPECT_FALSE(dir.Exists("100003.gif"));
    // With nothing to show and no trace wanted the worker sleeps; while the
    // trace is wanted it passes, and no pass asks for the logo again.
    const int before = view->passes.load();
    // The idle period plus a 300 ms margin passes without a single pass.
    EXPECT_FALSE(WaitUntil([&] { return view->passes.load() > before; },
                           TLogoThread::kIdlePass + milliseconds(300)));
    // With TraceWanted set, passes run again. Three of them still leave one request for the
    // missing logo, so a failure is not retried on every pass.
    session.TraceWanted = 1;
    ASSERT_TRUE(Passes(3));
    EXPECT_EQ(server.CountRequests("/logo/100003.gif"), 1u);

    session.LogoStationId = std::string("100002");
    ASSERT_TRUE(ShownId("100002"));
    // Returning to 100003 after another station was shown fetches it again, which makes the second
    // request.
    session.LogoStationId = std::string("100003");
    ASSERT_TRUE(WaitUntil([&] { return server.CountRequests("/logo/100003.gif") == 2; }));
}

TEST_F(LogoThreadTest, EveryFailedDownloadShapeGivesTheDefaultLogoAndCachesNothing) {
    // Each failure shape is tried on a fresh id, so a file cached in an earlier round cannot hide
    // the outcome.
    const Failure failures[] = {Failure::Status404, Failure::Status500, Failure::EmptyBody,
                                Failure::Drop};
    StartResuming("100009");
    ASSERT_TRUE(ShownId("100009"));
    // Ids run from 100010 to 100013, one for each failure shape.
    int station = 100010;
    for (auto failure : failures) {
        SCOPED_TRACE(static_cast<int>(failure));
        const auto id = std::to_string(station++);
        server.SetLogo(id, std::string(kGif) + id);
        server.SetFailure(Endpoint::Logo, failure);
        session.LogoStationId = id;
        ASSERT_TRUE(ShownId(id));
        EXPECT_EQ(view->Last(), "default");
        EXPECT_FALSE(dir.Exists(id + ".gif"));
    }
}

TEST_F(LogoThreadTest, WaitsForTheServerBeforeItsFirstDownload) {
    // With neither a known server nor an address, the worker must make no request yet.
    session.ServerKnown = 0;
    session.AppServer = std::string();
    StartResuming("100002");
    // One pass shows that the worker is running; for 300 ms after it, no request may appear.
    ASSERT_TRUE(Passes(1));  // the pass now waits for the server
    EXPECT_FALSE(WaitUntil([&] { return server.CountRequests("/") > 0; }, milliseconds(300)));
    // No id is recorded as shown while the worker waits, not even with the default logo.
    EXPECT_EQ(session.ShownLogoId.Get(), "");

    // Once the address is set and ServerKnown is raised, the same worker goes on to fetch 100002
    // without a restart.
    session.AppServer = server.Address();
    session.ServerKnown = 1;
    ASSERT_TRUE(ShownId("100002"));
    EXPECT_EQ(view->Last(), "logo " + std::string(kGif) + "100002");
}

TEST_F(LogoThreadTest, ANewStationDuringAFetchIsShownInTheNextPass) {
    server.SetLogo("100004", std::string(kGif) + "100004");
    // Hang keeps the first fetch open, so the station can change while it is in flight.
    server.SetFailure(Endpoint::Logo, Failure::Hang);
    StartResuming("100002");
    ASSERT_TRUE(server.WaitForRequests("/logo/100002.gif", 1, kPatience));
    // The new id is set during the fetch and the hang is released afterwards. The finished 100002
    // fetch is still cached, and 100004 is fetched and shown in the following pass.
    session.LogoStationId = std::string("100004");
    server.SetFailure(Endpoint::Logo, Failure::None);
    server.ReleaseHangs();
    ASSERT_TRUE(ShownId("100004"));
    EXPECT_EQ(dir.Read("100002.gif"), std::string(kGif) + "100002");
    EXPECT_EQ(dir.Read("100004.gif"), std::string(kGif) + "100004");
}

TEST_F(LogoThreadTest, AnIdThatIsNotDigitsNeverBecomesAPathOrAUrl) {
    const std::string outside = dir.Slashed() + "outside";
    std::filesystem::create_directory(outside);
    StartResuming("100002");
    ASSERT_TRUE(ShownId("100002"));
    // Each id holds a separator, a space or percent escapes. Every one is recorded as shown with
    // the default logo and sends no request, so the single logo request for 100002 stays the only
    // one.
    for (const std::string id : {"../outside/1", "1/2", "100002 ", "%2e%2e"}) {
        SCOPED_TRACE(id);
        session.LogoStationId = id;
        ASSERT_TRUE(ShownId(id));
        EXPECT_EQ(view->Last(), "default");
    }
    EXPECT_EQ(server.CountRequests("/logo/"), 1u);
    // The folder inside the data folder is still empty, so no id led to a file being written
    // there.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(LogoThreadTest, ACachedFileThatIsNoPictureIsDroppedAndTheDefaultShown) {
    // An HTML page saved under the logo's name fails the GIF8 check.
    dir.Write("100005.gif", "<html>not found</html>");
    StartResuming("100005");
    ASSERT_TRUE(ShownId("100005"));
    EXPECT_EQ(view->Last(), "default");
    EXPECT_FALSE(dir.Exists("100005.gif"));
    // A bad cached file is deleted and the default shown without asking for a new worker.
    EXPECT_EQ(session.LogoRestartRequest.load(), 0);
}

TEST_F(LogoThreadTest, FirstRunWaitsForReleaseThenRemembersTheFirstRecommendedStation) {
    // A header line ending in CR LF, then four stations with 100011 first.
    dir.Write("recommend_list.txt",
              "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n"
              "100011|\xD2\xF4\xC0\xD6\xCC\xA8|A|1|1|http://a|0|9|0|0|2001\n"
              "100012|B|B|1|1|http://b|0|8|0|0|2001\n"
              "100013|C|C|1|1|http://c|0|7|0|0|2001\n"
              "100014|D|D|1|1|http://d|0|6|0|0|2001\n");
    // AskedToStop set before the worker runs holds the first run. A session notification changes
    // nothing within 200 ms, and last.kor is not written.
    session.LogoWorkerRun = RunFlag::AskedToStop;
    auto worker = Started(MakeLogoWorker());
    session.Changed.Notify();
    EXPECT_FALSE(WaitUntil([&] { return !view->Shown().empty(); }, milliseconds(200)));
    EXPECT_FALSE(dir.Exists("last.kor"));

    session.LogoWorkerRun = RunFlag::Run;  // the synchronisation worker knows the server
    ASSERT_TRUE(WaitUntil([&] { return view->Shown().size() >= 2; }));
    EXPECT_EQ(view->Shown().at(0), "status 准备就绪···");
    EXPECT_EQ(view->Shown().at(1), "name 音乐台");
    // The first recommended station is written to last.kor in the same CR LF layout that resuming
    // reads.
    EXPECT_EQ(dir.Read("last.kor"), "100011\r\n\xD2\xF4\xC0\xD6\xCC\xA8\r\n");
    // tmpId.txt lists the four recommended ids and then the first one again, five CR LF lines in
    // all.
    EXPECT_EQ(dir.Read("tmpId.txt"), "100011\r\n100012\r\n100013\r\n100014\r\n100011\r\n");
    EXPECT_EQ(session.LogoStationId.Get(), "100011");
    EXPECT_EQ(session.CurrentStationId.Get(), "100011");
}

TEST_F(LogoThreadTest, StopsPromptlyInEveryWait) {
    struct Case {
        const char* name;
        bool lastStation;  // else a first run waiting for release
        bool serverKnown;
    };
    // The three waits are a first run held before release, a known station with no known server,
    // and the idle wait between passes with both known.
    const Case cases[] = {{"waiting for release", false, false},
                          {"waiting for the server", true, false},
                          {"between passes", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        // Each case has its own session and data folder, so its stop is observed apart from the
        // fixture's session.
        Session s;
        Prepare(s, data.Slashed());
        s.ServerKnown = c.serverKnown ? 1 : 0;
        s.AppServer = server.Address();
        if (c.lastStation)
            data.Write("last.kor", "100002\r\nx\r\n");
        s.LogoWorkerRun = c.lastStation ? RunFlag::Run : RunFlag::AskedToStop;
        auto v = std::make_shared<RecordingLogoView>(s.Changed);
        auto worker = std::make_shared<TLogoThread>(s, v, MakeLogoDownloader(s, client));
        ASSERT_TRUE(s.LogoWorker.Start(worker));
        ASSERT_TRUE(
            s.Changed.WaitFor(kPatience, [&] { return v->passes.load() > 0 || !c.lastStation; }));

        s.ClosingFlag = 1;  // in the window's order
        s.LogoWorkerRun = RunFlag::AskedToStop;
        // The worker must reach Stopped within 1100 ms of the request, whatever it was waiting on.
        EXPECT_TRUE(s.Changed.WaitFor(milliseconds(1100),
                                      [&] { return s.LogoWorkerRun.load() == RunFlag::Stopped; }));
        EXPECT_TRUE(worker->WaitFinished(kPatience));
        EXPECT_EQ(s.LogoWorkerRun.load(), RunFlag::Stopped);
    }
}

// A default logo that cannot be shown makes the worker ask for a fresh one and
// end; the synchronisation worker answers with one fresh worker each time.
TEST_F(LogoThreadTest, RestartsReplaceTheFailedWorkerOneAtATime) {
    // The first three default logos fail, so three replacements are made. The fourth worker's
    // default succeeds, and it stays.
    view->defaultFailures = 3;
    std::atomic<int> made{0};
    std::mutex madeMutex;
    std::vector<std::shared_ptr<Worker>> logoWorkers;
    // Keep makes the fixture wait for each replacement at teardown, and logoWorkers records the
    // order in which they were created.
    auto factory = [&]() -> std::shared_ptr<Worker> {
        auto logo = MakeLogoWorker();
        Keep(logo);
        {
            std::lock_guard lock(madeMutex);
            logoWorkers.push_back(logo);
        }
        ++made;
        return logo;
    };
    dir.Write("last.kor", "100003\r\nx\r\n");  // 404 on the server: the default logo
    session.LogoWorkerRun = RunFlag::Run;
    // The first worker is made directly and not by the factory, so made counts only replacements.
    std::shared_ptr<Worker> first = MakeLogoWorker();
    {
        std::lock_guard lock(madeMutex);
        logoWorkers.push_back(first);
    }
    Started(first);
    Started(std::make_shared<TMyThread>(session, client, factory, server.Address()));

    ASSERT_TRUE(ShownId("100003"));
    EXPECT_EQ(view->Last(), "default");
    EXPECT_EQ(made.load(), 3);
    // LogoRestartRequest back at 0 and LogoWorkerRun at Run show that the last request was taken
    // up and the replacement is running.
    EXPECT_EQ(session.LogoRestartRequest.load(), 0);
    EXPECT_EQ(session.LogoWorkerRun.load(), RunFlag::Run);

    std::lock_guard lock(madeMutex);
    ASSERT_EQ(logoWorkers.size(), 4u);
    // Every worker but the last ends, and the last one is the one held by the session's LogoWorker
    // handle.
    for (std::size_t i = 0; i + 1 < logoWorkers.size(); ++i) {
        EXPECT_TRUE(logoWorkers[i]->WaitFinished(kPatience)) << "worker " << i;
    }
    EXPECT_FALSE(logoWorkers.back()->Finished());
    EXPECT_EQ(session.LogoWorker.Get(), logoWorkers.back());
}

}  // namespace
}  // namespace korvale
