/*
 * Exercises HttpClient::Get against the fixture's fake directory server, along with the FetchText
 * and TakeText helpers built on it. Each test sets a failure shape or list on the server and calls
 * Get with a byte bound and, optionally, a give-up predicate. It then checks the returned
 * HttpAnswer's status and body and what the server recorded. Hangs, trickles and endless answers
 * drive the read time-out, the whole-transfer deadline, the caller's give-up test and the
 * curl-wide abort, and ReleaseHangs frees the server afterwards. The FetchText tests check that
 * the session's HttpBusy count is held around each request and returned, so threads share the one
 * client in turn.
 */
#include "http_client.h"

#include <thread>

#include "fetch_text.h"
#include "protocol.h"
#include "server_fixture.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;
using test::Endpoint;
using test::Failure;
using test::kPatience;

// One GET with no give-up test, on a worker thread.
class RequestWorker final : public Worker {
  public:
    // Keeps references to the client and the answer, so both must outlive the worker. The answer
    // is written on the worker thread and must be read only after the handle has joined it.
    RequestWorker(HttpClient& client, std::string url, HttpAnswer& answer)
        : client_(client), url_(std::move(url)), answer_(answer) {}

  protected:
    // No give-up predicate is passed, so a hanging request can only be ended by the client's own
    // time-outs or by aborting its transfers.
    void Execute() override { answer_ = client_.Get(url_, kMaxTextAnswerBytes); }

  private:
    HttpClient& client_;
    const std::string url_;
    HttpAnswer& answer_;
};

class HttpClientTest : public test::ServerFixture {
  protected:
    std::string ConfigAt(const std::string& address) { return ConfigUrl(address); }
};

// A plain config fetch must carry exactly these fixed headers. Cookie and Accept-Encoding are
// expected to come back empty, so no cookie is sent and no compressed answer is asked for.
TEST_F(HttpClientTest, SendsTheFixedHeadersAndNoCookies) {
    const auto answer = client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes);
    ASSERT_TRUE(answer.Ok());
    EXPECT_EQ(answer.body, server.ConfigAnswer());

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    // The server records only the path and query, with the fixed parameters in this order.
    EXPECT_EQ(r.target, "/getConf.jsp?sysid=8020&version=7001&channelid=6008");
    EXPECT_EQ(r.Header("Accept"), "text/html, */*");
    EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
    EXPECT_EQ(r.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.Header("Content-Type"), "text/html");
    EXPECT_EQ(r.Header("Connection"), "Keep-Alive");
    EXPECT_EQ(r.Header("Cookie"), "");
    EXPECT_EQ(r.Header("Accept-Encoding"), "");
}

TEST_F(HttpClientTest, SendsTheAccountInTheQuery) {
    const auto answer =
        client.Get(ConfigUrlWithAccount(server.Address(), "u1", "p2"), kMaxTextAnswerBytes);
    ASSERT_TRUE(answer.Ok());
    // The account is appended after the fixed parameters, as userID and then password.
    EXPECT_EQ(server.Requests().at(0).target,
              "/getConf.jsp?sysid=8020&version=7001&channelid=6008&userID=u1&password=p2");
}

// Points http_proxy at a closed address. If the client honoured the variable the fetch would fail,
// so an Ok answer shows it connected directly. The old value is restored before the check, so
// later tests see the environment as it was.
TEST_F(HttpClientTest, IgnoresProxiesNamedByTheEnvironment) {
    const char* saved = std::getenv("http_proxy");
    const std::string savedValue = saved ? saved : "";
    ::setenv("http_proxy", test::FakeDirectoryServer::ClosedAddress().c_str(), 1);
    const auto answer = client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes);
    if (saved) {
        ::setenv("http_proxy", savedValue.c_str(), 1);
    } else {
        ::unsetenv("http_proxy");
    }
    EXPECT_TRUE(answer.Ok());
}

TEST_F(HttpClientTest, ReportsEachFailureShape) {
    struct Case {
        const char* name;
        Failure failure;
        FetchStatus status;
        std::string body;
    };
    // Status codes map to HttpError and a dropped connection to Failed. An empty or garbage body
    // still counts as Ok and is returned as it arrived, because Get does not judge the content.
    const Case cases[] = {
        {"404", Failure::Status404, FetchStatus::HttpError, ""},
        {"500", Failure::Status500, FetchStatus::HttpError, ""},
        {"dropped connection", Failure::Drop, FetchStatus::Failed, ""},
        {"empty body", Failure::EmptyBody, FetchStatus::Ok, ""},
        {"garbage is still an answer", Failure::Garbage, FetchStatus::Ok,
         "<html><head><title>Error</title></head><body>Service unavailable</body></html>\n"},
    };
    for (const auto& c : cases) {
        // Each case replaces the previous shape on the same endpoint, so all cases run in turn on
        // one server and one client.
        server.SetFailure(Endpoint::Config, c.failure);
        const auto answer = client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.body, c.body) << c.name;
    }
}

TEST_F(HttpClientTest, ReportsARefusedConnection) {
    const auto answer =
        client.Get(ConfigUrl(test::FakeDirectoryServer::ClosedAddress()), kMaxTextAnswerBytes);
    // A refused connection gets its own status, NoConnection, distinct from the Failed of a
    // connection that was dropped mid-answer.
    EXPECT_EQ(answer.status, FetchStatus::NoConnection);
}

TEST_F(HttpClientTest, GivesUpOnASilentServerAfterTheReadTimeout) {
    server.SetFailure(Endpoint::Config, Failure::Hang);
    // 300 ms stands in for the default ten seconds to keep the test short, and the elapsed time
    // must be at least this long.
    client.SetReadTimeout(milliseconds(300));
    const auto before = std::chrono::steady_clock::now();
    const auto answer = client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes);
    EXPECT_EQ(answer.status, FetchStatus::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(300));
    // Lets the server's hanging handler finish before the endpoint is reset and the same client is
    // reused.
    server.ReleaseHangs();

    // The client is usable again afterwards.
    server.SetFailure(Endpoint::Config, Failure::None);
    EXPECT_TRUE(client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes).Ok());
}

TEST_F(HttpClientTest, ATricklingServerFailsTheRequestLikeASilentOne) {
    struct Case {
        const char* name;
        Failure failure;
    };
    // The trickle's pauses are shorter than the read time-out, so only its
    // speed can end it.
    for (const auto& c :
         {Case{"silent", Failure::Hang}, Case{"a byte every 200 ms", Failure::Trickle}}) {
        SCOPED_TRACE(c.name);
        // Both shapes share one client and a 600 ms read time-out. The trickle keeps bytes
        // arriving, so ending it in well under 10 s shows a slow answer is cut off like a silent
        // one.
        server.SetFailure(Endpoint::Config, c.failure);
        client.SetReadTimeout(milliseconds(600));
        const auto before = std::chrono::steady_clock::now();
        const auto answer = client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes);
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_EQ(answer.status, FetchStatus::TimedOut);
        EXPECT_GE(took, milliseconds(600));
        // The whole trickled answer would take more than 20 s.
        EXPECT_LT(took, milliseconds(10000));
        // Frees the hung handler before the next case reuses the endpoint.
        server.ReleaseHangs();
    }
}

TEST_F(HttpClientTest, AnAnswerThatNeverEndsStopsAtTheDeadline) {
    server.SetFailure(Endpoint::AreaList, Failure::Endless);
    // The deadline bounds the whole transfer. An endless answer keeps sending, so the read
    // time-out alone would never end it.
    client.SetDeadline(milliseconds(1000));
    const auto url = AppServerUrl(server.Address(), test::FakeDirectoryServer::kAreaLocation);
    const auto before = std::chrono::steady_clock::now();
    // 32 MiB at its pace of 6.4 MB/s would take five seconds.
    const auto answer = client.Get(url, kMaxTextAnswerBytes);
    EXPECT_EQ(answer.status, FetchStatus::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(1000));

    // A bound smaller than what arrives by then ends it first.
    EXPECT_EQ(client.Get(url, 100000).status, FetchStatus::TooLarge);
}

TEST_F(HttpClientTest, StartsWithTheLongReadTimeout) {
    // Ten seconds by default. The abort test below relies on this to tell a cut-off from a
    // time-out.
    EXPECT_EQ(client.ReadTimeout(), milliseconds(10000));
}

TEST_F(HttpClientTest, AbandonsARequestWhenTheCallerGivesUp) {
    server.SetFailure(Endpoint::Config, Failure::Hang);
    std::atomic<bool> closing{false};
    // Raises the flag only after the server holds the request, so Get is already blocked on the
    // hang when the predicate turns true and must notice it to return Cancelled.
    std::thread closer([&] {
        ASSERT_TRUE(server.WaitForRequests("/getConf.jsp", 1, kPatience));
        closing = true;
    });
    const auto answer = client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes,
                                   [&] { return closing.load(); });
    closer.join();
    EXPECT_EQ(answer.status, FetchStatus::Cancelled);
}

// At the program's end: a worker inside a request that does not watch the
// close returns, and nothing starts afresh.
TEST_F(HttpClientTest, TheProgramsEndCutsOffARequestThatIgnoresTheClose) {
    server.SetFailure(Endpoint::Config, Failure::Hang);
    HttpAnswer answer;
    WorkerHandle requester;
    // Waiting for the server to record the request ensures the abort hits a transfer already in
    // progress, not one yet to start.
    ASSERT_TRUE(requester.Start(
        std::make_shared<RequestWorker>(client, ConfigUrl(server.Address()), answer)));
    ASSERT_TRUE(server.WaitForRequests("/getConf.jsp", 1, kPatience));

    // Aborting the transfers ends the blocked Get, and Join then waits for the worker to store its
    // answer.
    curl.AbortTransfers();
    requester.Join();
    // Cut off, not timed out: the read time-out is ten seconds.
    EXPECT_EQ(answer.status, FetchStatus::Cancelled);
    server.ReleaseHangs();

    server.SetFailure(Endpoint::Config, Failure::None);
    // The abort lasts: even a healthy server now gets Cancelled, so no request starts afresh after
    // it.
    EXPECT_EQ(client.Get(ConfigUrl(server.Address()), kMaxTextAnswerBytes).status,
              FetchStatus::Cancelled);
}

TEST_F(HttpClientTest, RefusesAnswersLargerThanTheBound) {
    // 5000 bytes against bounds of 4999 and 5000 shows the bound is inclusive. An answer of
    // exactly the bound is accepted.
    server.SetList(Endpoint::AreaList, std::string(5000, 'x'));
    const auto url = AppServerUrl(server.Address(), test::FakeDirectoryServer::kAreaLocation);
    EXPECT_EQ(client.Get(url, 4999).status, FetchStatus::TooLarge);
    const auto exact = client.Get(url, 5000);
    EXPECT_TRUE(exact.Ok());
    EXPECT_EQ(exact.body.size(), 5000u);
}

TEST_F(HttpClientTest, RejectsAnythingButHttp) {
    dir.Write("secret.txt", "secret");
    // A file URL to a real, readable file must fail with an empty body, so no scheme but HTTP is
    // read.
    const auto answer = client.Get("file://" + dir.Slashed() + "secret.txt", kMaxTextAnswerBytes);
    EXPECT_FALSE(answer.Ok());
    EXPECT_EQ(answer.body, "");
}

TEST_F(HttpClientTest, FetchTextHoldsTheSharedClientOnlyDuringTheRequest) {
    server.SetFailure(Endpoint::Config, Failure::Hang);
    HttpAnswer answer;
    std::thread requester(
        [&] { answer = FetchText(session, client, ConfigUrl(server.Address())); });
    ASSERT_TRUE(server.WaitForRequests("/getConf.jsp", 1, kPatience));
    // HttpBusy is 1 while the request hangs, because FetchText holds the client for the whole
    // request, and it drops back to 0 once the answer is in.
    EXPECT_EQ(session.HttpBusy.load(), 1);
    server.ReleaseHangs();
    requester.join();
    EXPECT_TRUE(answer.Ok());
    EXPECT_EQ(session.HttpBusy.load(), 0);
}

TEST_F(HttpClientTest, FetchTextWaitsItsTurnAndGivesUpWhileWaiting) {
    // With HttpBusy already 1, FetchText has to wait on session.Changed. Raising closing and
    // notifying wakes it so it gives up without sending anything.
    session.HttpBusy = 1;  // another worker holds the client
    std::atomic<bool> closing{false};
    HttpAnswer answer;
    std::thread requester([&] {
        answer = FetchText(session, client, ConfigUrl(server.Address()), kMaxTextAnswerBytes,
                           [&] { return closing.load(); });
    });
    closing = true;
    session.Changed.Notify();
    requester.join();
    EXPECT_EQ(answer.status, FetchStatus::Cancelled);
    EXPECT_EQ(server.CountRequests("/"), 0u);
    // The cancelled waiter must leave the outside holder's count as it was.
    EXPECT_EQ(session.HttpBusy.load(), 1) << "the holder's turn was not taken";

    std::thread second([&] { answer = FetchText(session, client, ConfigUrl(server.Address())); });
    // Drops the outside hold, which lets the second FetchText, which has no give-up test, take its
    // turn and finish.
    ReleaseHttp(session);
    second.join();
    EXPECT_TRUE(answer.Ok());
}

TEST_F(HttpClientTest, ManyThreadsTakeTurnsOnTheOneClient) {
    // 4 threads × 5 requests = 20 fetches. All must succeed and HttpBusy must end at 0, so no turn
    // is lost or left held.
    constexpr int kThreads = 4;
    constexpr int kRequests = 5;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRequests; ++i) {
                if (FetchText(session, client, ConfigUrl(server.Address())).Ok())
                    ++ok;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), kThreads * kRequests);
    EXPECT_EQ(session.HttpBusy.load(), 0);
}

// TakeText returns whether the answer was Ok and replaces text only with a non-empty Ok body. An
// empty Ok answer returns true yet keeps "before".
TEST(TakeText, KeepsTheCallersValueForAnEmptyOrFailedAnswer) {
    std::string text = "before";
    EXPECT_TRUE(TakeText(HttpAnswer{FetchStatus::Ok, 200, "", {}, {}}, text));
    EXPECT_EQ(text, "before");
    EXPECT_FALSE(TakeText(HttpAnswer{FetchStatus::HttpError, 404, "", {}, {}}, text));
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(TakeText(HttpAnswer{FetchStatus::Ok, 200, "after", {}, {}}, text));
    EXPECT_EQ(text, "after");
}

}  // namespace
}  // namespace korvale
