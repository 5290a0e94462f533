#include "gateway_head.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace korvale {
namespace {

constexpr const char* kBadGateway =
    "HTTP/1.0 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

TEST(GatewayHead, ThePlayerGetsTheAnswerWithoutAnyAddressToGoTo) {
    const struct {
        const char* what;
        AnswerHead answer;
        bool chunked;
        std::optional<std::string> head;
    } cases[] = {
        {"a stream",
         {"HTTP/1.1 200 OK",
          {"Content-Type: audio/mpeg", "icy-metaint: 16000", "Connection: keep-alive"}},
         false,
         "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: 16000\r\nConnection: "
         "close\r\n\r\n"},
        {"a Shoutcast stream",
         {"ICY 200 OK", {"icy-name: Tone"}},
         false,
         "HTTP/1.0 200 OK\r\nicy-name: Tone\r\nConnection: close\r\n\r\n"},
        {"a length is kept",
         {"HTTP/1.1 200 OK", {"Content-Length: 12"}},
         false,
         "HTTP/1.0 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n"},
        {"a chunked body has no length of its own",
         {"HTTP/1.1 200 OK", {"Transfer-Encoding: chunked", "Content-Length: 12"}},
         true,
         "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n"},
        {"an error stays an error with no Location",
         {"HTTP/1.1 404 Not Found", {"Location: file:///etc/passwd", "CONTENT-LOCATION: /x"}},
         false,
         "HTTP/1.0 404 Not Found\r\nConnection: close\r\n\r\n"},
        {"a redirect never reaches the player",
         {"HTTP/1.1 302 Found", {"Location: /x"}},
         false,
         std::nullopt},
        {"nor a Shoutcast redirect", {"ICY 301 Moved", {}}, false, std::nullopt},
        {"a status without a code", {"ICY OK", {}}, false, kBadGateway},
        {"no status at all", {"", {}}, false, kBadGateway},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlayerHead(c.answer, c.chunked), c.head);
    }
}

TEST(GatewayHead, ARawHeadIsReadLineByLineTheWayThePlayerWouldReadIt) {
    const std::string raw = "ICY 200 OK\r\nicy-name: A\nLocation: file:///tmp/pipe\r\n\r\nBODY";
    const auto end = FindHeadEnd(raw);
    ASSERT_TRUE(end);
    EXPECT_EQ(raw.substr(end->bodyStart), "BODY");
    const AnswerHead head = SplitRawHead(std::string_view(raw).substr(0, end->headLength));
    EXPECT_EQ(head.statusLine, "ICY 200 OK");
    EXPECT_EQ(head.headers,
              (std::vector<std::string>{"icy-name: A", "Location: file:///tmp/pipe"}));
    EXPECT_EQ(PlayerHead(head, false),
              "HTTP/1.0 200 OK\r\nicy-name: A\r\nConnection: close\r\n\r\n");

    const struct {
        const char* raw;
        std::optional<std::size_t> bodyStart;
    } ends[] = {
        {"ICY 200 OK\n\nB", 12},   {"ICY 200 OK\r\n\r\nB", 14},
        {"ICY 200 OK\n\r\nB", 13}, {"ICY 200 OK\r\nicy-name: A\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : ends) {
        SCOPED_TRACE(c.raw);
        const auto found = FindHeadEnd(c.raw);
        EXPECT_EQ(found ? std::optional(found->bodyStart) : std::nullopt, c.bodyStart);
    }
}

}  // namespace
}  // namespace korvale
