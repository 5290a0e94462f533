// The directory traffic over HTTPS on loopback, with a test authority in place
// of the system's certificate store.
#include <filesystem>
#include <thread>

#include "captured_log.h"
#include "curl_handles.h"
#include "fetch_text.h"
#include "protocol.h"
#include "server_fixture.h"
#include "sync_worker.h"
#include "test_tls.h"

namespace korvale {
namespace {

using test::kPatience;

class HttpsTest : public test::ServerFixture {
  protected:
    // Certificate checks use the test authority file; the destructor resets to the empty setting
    // so later tests go back to the default store.
    HttpsTest() { UseCertificateAuthorities(test::TestAuthorityFile()); }
    ~HttpsTest() override { UseCertificateAuthorities({}); }
};

TEST_F(HttpsTest, AServerIsTrustedOnlyWithItsRightNameFromAKnownAuthority) {
    struct Case {
        const char* identity;
        bool trusted;
        const char* logged;  // part of libcurl's reason
    };
    // Only the loopback identity may pass. The other two must fail before any request reaches the
    // server, and the log must name the failed GET along with a piece of the reason.
    const Case cases[] = {
        {"loopback", true, ""},
        {"wrong_name", false, "127.0.0.1"},
        {"stranger", false, "certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity);
        test::FakeDirectoryServer secure(test::TestTlsIdentity(c.identity));
        HttpClient own;  // a fresh connection for each server
        test::CapturedLog log;
        const auto answer = FetchText(session, own, AppServerLookupUrl(secure.HttpsAddress()));
        EXPECT_EQ(answer.Ok(), c.trusted);
        EXPECT_EQ(secure.CountRequests("/getAppServer.jsp"), c.trusted ? 1u : 0u);
        if (c.trusted) {
            EXPECT_EQ(answer.body, secure.Address());
        } else {
            EXPECT_NE(log.Text().find("GET https://" + secure.Address() +
                                      "/getAppServer.jsp: transfer failed"),
                      std::string::npos)
                << log.Text();
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        }
    }
}

TEST_F(HttpsTest, WithoutTheTestAuthorityTheSystemStoreRefusesTheServer) {
    // Clearing the authority before the server starts shows the test certificate is not accepted
    // by default. The handshake fails before any request is counted.
    UseCertificateAuthorities({});
    test::FakeDirectoryServer secure(test::TestTlsIdentity("loopback"));
    EXPECT_FALSE(client.Get(AppServerLookupUrl(secure.HttpsAddress()), kMaxTextAnswerBytes).Ok());
    EXPECT_EQ(secure.CountRequests("/"), 0u);
}

TEST_F(HttpsTest, AnHttpsDirectoryServerTakesTheWholeSynchronisationToHttps) {
    test::FakeDirectoryServer secure(test::TestTlsIdentity("loopback"));
    std::atomic<bool> idle{false};
    auto worker = std::make_shared<TMyThread>(session, client, nullptr, secure.HttpsAddress());
    // Any trace line marks the worker idle and notifies Changed, so that WaitUntil wakes to
    // re-check the flag.
    worker->SetTrace([&](const std::string&) {
        idle = true;
        session.Changed.Notify();
    });
    Started(worker);
    ASSERT_TRUE(WaitUntil([&] { return idle.load(); }));

    EXPECT_EQ(session.AppServer.Get(), secure.HttpsAddress());
    EXPECT_EQ(dir.Read("8020_idpwd.key"), "u1001\r\np2002\r\n7001\r\n6008");
    EXPECT_TRUE(dir.Exists("channel_list.txt"));
    // Every request reached the secure server; the plain one saw none.
    EXPECT_EQ(secure.CountRequests("/"), 6u);
    EXPECT_EQ(server.CountRequests("/"), 0u);
}

TEST_F(HttpsTest, AWrongNameFailsTheLookupAndTheApplicationServerStaysUnknown) {
    test::FakeDirectoryServer secure(test::TestTlsIdentity("wrong_name"));
    test::CapturedLog log;
    auto worker = std::make_shared<TMyThread>(session, client, nullptr, secure.HttpsAddress());
    Started(worker);
    // The lookup is asked again and again; none of them gets through. Nothing
    // signals a log line, so look now and then (bounded).
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!log.Contains("asking again") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(log.Contains("asking again")) << log.Text();
    EXPECT_TRUE(log.Contains("certificate subject name")) << log.Text();
    // The TLS failure happens before any request is sent, so the server stays unknown and no key
    // file is written.
    EXPECT_EQ(session.ServerKnown.load(), 0);
    EXPECT_EQ(secure.CountRequests("/"), 0u);
    EXPECT_FALSE(dir.Exists("8020_idpwd.key"));
}

}  // namespace
}  // namespace korvale
