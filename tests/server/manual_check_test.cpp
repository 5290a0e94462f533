// The manual update check against the loopback server.
#include "manual_check.h"

#include "protocol.h"
#include "server_fixture.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;
using test::Endpoint;
using test::Failure;
using test::kPatience;

// Records the messages as the window would show them, noting whether the
// shared client was free at that moment.
class RecordingMessages final : public ManualCheckMessages {
  public:
    explicit RecordingMessages(Session& s) : s_(s) {}
    void ShowMessage(const std::string& text) override {
        std::lock_guard lock(mutex_);
        shown_.push_back(text);
        // The flag stays true only if HttpBusy read zero at every message. One message shown while
        // the client was held makes it false for good.
        clientFreeWhenShown_ = clientFreeWhenShown_ && s_.HttpBusy.load() == 0;
    }
    void ShowTrace(const std::string& text) override {
        std::lock_guard lock(mutex_);
        // Only the latest trace text is kept.
        trace_ = text;
    }
    std::vector<std::string> Shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::string Trace() const {
        std::lock_guard lock(mutex_);
        return trace_;
    }
    bool ClientFreeWhenShown() const {
        std::lock_guard lock(mutex_);
        return clientFreeWhenShown_;
    }

  private:
    Session& s_;
    mutable std::mutex mutex_;
    std::vector<std::string> shown_;
    std::string trace_;
    bool clientFreeWhenShown_ = true;
};

class ManualCheck : public test::ServerFixture {
  protected:
    ManualCheck() {
        session.ServerKnown = 1;
        session.AppServer = std::string("127.0.0.1:1");  // the check asks afresh
    }

    // An empty directory means the fixture's server. A test can pass another address to make the
    // lookup fail.
    std::shared_ptr<TManualThread> StartCheck(std::string directory = {}) {
        return Started(std::make_shared<TManualThread>(
            session, client, messages, directory.empty() ? server.Address() : directory));
    }

    bool Ended(const std::shared_ptr<TManualThread>& check, milliseconds limit = kPatience) {
        // Finishing is not enough; ManualCheckState must also read 2. Tests elsewhere watch for 1
        // while the check is waiting.
        return check->WaitFinished(limit) && session.ManualCheckState.load() == 2;
    }

    std::shared_ptr<RecordingMessages> messages = std::make_shared<RecordingMessages>(session);
};

TEST_F(ManualCheck, OffersTheInstallerTheServerNames) {
    server.SetInstallerLocation("setup/korvale-7002.exe");
    auto check = StartCheck();
    ASSERT_TRUE(Ended(check));

    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::CheckFinished);
    EXPECT_EQ(session.NoUpdateFound.load(), 0);
    EXPECT_EQ(session.UpdateUrl.Get(), "http://" + server.Address() + "/setup/korvale-7002.exe");
    // An offer is reported through UpdateSignal and UpdateUrl, with no message shown.
    EXPECT_TRUE(messages->Shown().empty());
    EXPECT_EQ(messages->Trace(), "manu正在运行");
    // The lookup, then the configuration without an account.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The lookup goes to the directory address given to the check, and the configuration request
    // to the application server it names, without userID or password.
    EXPECT_EQ(requests[0].target, "/getAppServer.jsp?sysid=8020&channelid=7001&version=6008");
    EXPECT_EQ(requests[1].target, "/getConf.jsp?sysid=8020&version=7001&channelid=6008");
    // HttpBusy back at zero shows that the check released the shared client.
    EXPECT_EQ(session.HttpBusy.load(), 0);
}

TEST_F(ManualCheck, ReportsThatNothingNewerIsOfferedAlsoWhenTheConfigurationFails) {
    // An answer without an installer, a 500 and a hang all count as nothing newer. Each sets
    // NoUpdateFound to 1 and clears the old UpdateUrl set below.
    for (const Failure failure : {Failure::None, Failure::Status500, Failure::Hang}) {
        SCOPED_TRACE(static_cast<int>(failure));
        server.SetFailure(Endpoint::Config, failure);
        // A 300 ms read timeout makes the hanging configuration request fail quickly.
        if (failure == Failure::Hang)
            client.SetReadTimeout(milliseconds(300));
        session.UpdateSignal = UpdateNotice::Nothing;
        session.UpdateUrl = std::string("http://old/apk.exe");
        auto check = StartCheck();
        ASSERT_TRUE(Ended(check));
        EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::CheckFinished);
        EXPECT_EQ(session.NoUpdateFound.load(), 1);
        EXPECT_EQ(session.UpdateUrl.Get(), "");
        EXPECT_TRUE(messages->Shown().empty());
        // Releasing hangs each round ends the held connection of the Hang case before the next
        // round.
        server.ReleaseHangs();
    }
}

TEST_F(ManualCheck, GivesUpAfterAboutFiveSecondsWhileTheServerIsUnknown) {
    session.ServerKnown = 0;
    const auto started = std::chrono::steady_clock::now();
    auto check = StartCheck();
    ASSERT_TRUE(Ended(check));
    const auto waited = std::chrono::steady_clock::now() - started;

    // The check waits at least 4900 ms before giving up. It sends nothing, shows the unavailable
    // message once and leaves UpdateSignal at Nothing.
    EXPECT_GE(waited, milliseconds(4900));
    EXPECT_EQ(messages->Shown(), std::vector<std::string>{"升级服务暂不可用"});
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(ManualCheck, GoesOnAsSoonAsTheServerBecomesKnown) {
    session.ServerKnown = 0;
    auto check = StartCheck();
    // State 1 marks the check as waiting for the server.
    ASSERT_TRUE(WaitUntil([&] { return session.ManualCheckState.load() == 1; }));
    session.ServerKnown = 1;
    // Ending within 4000 ms of ServerKnown being raised shows that the wait stops early rather
    // than running its full length.
    ASSERT_TRUE(Ended(check, milliseconds(4000)));
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::CheckFinished);
    EXPECT_TRUE(messages->Shown().empty());
}

TEST_F(ManualCheck, EndsSilentlyWhenTheWindowCloses) {
    session.ServerKnown = 0;
    auto check = StartCheck();
    ASSERT_TRUE(WaitUntil([&] { return session.ManualCheckState.load() == 1; }));
    // ClosingFlag alone ends the wait, with no message and no update notice.
    session.ClosingFlag = 1;
    ASSERT_TRUE(Ended(check, milliseconds(3000)));
    EXPECT_TRUE(messages->Shown().empty());
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
}

TEST_F(ManualCheck, EndsSilentlyWhenTheWindowClosesDuringARequest) {
    // The lookup hangs so that ClosingFlag arrives while the request is open. The check must still
    // end within 3000 ms and release the client.
    server.SetFailure(Endpoint::Lookup, Failure::Hang);
    auto check = StartCheck();
    ASSERT_TRUE(server.WaitForRequests("/getAppServer.jsp", 1, kPatience));
    session.ClosingFlag = 1;
    ASSERT_TRUE(Ended(check, milliseconds(3000)));
    server.ReleaseHangs();
    EXPECT_TRUE(messages->Shown().empty());
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
    EXPECT_EQ(session.HttpBusy.load(), 0);
}

TEST_F(ManualCheck, SaysTheServiceIsUnavailableWhenTheLookupFails) {
    const std::string unreachable = test::FakeDirectoryServer::ClosedAddress();
    server.SetFailure(Endpoint::Lookup, Failure::Status500);
    // A 500 from the lookup and an unreachable directory each give the same message once per
    // check, and the configuration is never asked for.
    for (const std::string& directory : {server.Address(), unreachable}) {
        SCOPED_TRACE(directory);
        auto check = StartCheck(directory);
        ASSERT_TRUE(Ended(check));
    }
    EXPECT_EQ(messages->Shown(),
              (std::vector<std::string>{"升级服务暂不可用", "升级服务暂不可用"}));
    // Every message was shown after the shared client had been released.
    EXPECT_TRUE(messages->ClientFreeWhenShown());
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
    EXPECT_EQ(server.CountRequests("/getConf.jsp"), 0u);
}

TEST_F(ManualCheck, TakesItsTurnOnTheSharedClient) {
    session.HttpBusy = 1;  // another worker holds the client
    auto check = StartCheck();
    // State 1 also marks waiting for the client, and for 300 ms no request reaches the server.
    ASSERT_TRUE(WaitUntil([&] { return session.ManualCheckState.load() == 1; }));
    EXPECT_FALSE(server.WaitForRequests("/", 1, milliseconds(300)));
    // ReleaseHttp gives up the turn the test held, after which the check makes its two requests.
    ReleaseHttp(session);
    ASSERT_TRUE(Ended(check));
    EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
}  // namespace korvale
