/*
 * Checks how stream addresses are split into a gateway target, how a target maps to a loopback
 * address and back upstream, and which redirect locations are followed.
 */
#include "gateway_address.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(GatewayAddress, SplitsWhatTravelsOverHttpAndLeavesTheRestAlone) {
    // Target fields as the cases fill them: http for either web scheme, otherwise mms or mmsh; the
    // scheme used upstream; the authority as written, including any user info; the lower-cased
    // host with its port, 80 when absent or empty; and the path with its query, without the
    // fragment, / when empty.
    const struct {
        const char* url;
        std::optional<GatewayTarget> split;
    } cases[] = {
        {"http://radio.example/live",
         GatewayTarget{"http", "http", "radio.example", "radio.example:80", "/live"}},
        {"HTTPS://Radio.Example:8443/a?b=c#top",
         GatewayTarget{"http", "https", "Radio.Example:8443", "radio.example:8443", "/a?b=c"}},
        {"http://radio.example",
         GatewayTarget{"http", "http", "radio.example", "radio.example:80", "/"}},
        {"http://radio.example?x=1",
         GatewayTarget{"http", "http", "radio.example", "radio.example:80", "/?x=1"}},
        {"http://user:pw@radio.example:81/s",
         GatewayTarget{"http", "http", "user:pw@radio.example:81", "radio.example:81", "/s"}},
        {"http://[::1]:8000/s", GatewayTarget{"http", "http", "[::1]:8000", "[::1]:8000", "/s"}},
        {"http://[::1]/s", GatewayTarget{"http", "http", "[::1]", "[::1]:80", "/s"}},
        {"http://radio.example:/s",
         GatewayTarget{"http", "http", "radio.example:", "radio.example:80", "/s"}},
        {"mmsh://wm.example/s", GatewayTarget{"mmsh", "http", "wm.example", "wm.example:80", "/s"}},
        {"mms://wm.example/s", GatewayTarget{"mms", "http", "wm.example", "wm.example:80", "/s"}},
        // No HTTP, no redirect: these reach the player as they are.
        {"mmst://wm.example/s", std::nullopt},
        {"rtsp://cam.example/s", std::nullopt},
        {"rtmp://live.example/app", std::nullopt},
        // Never stream addresses at all.
        {"file:///etc/passwd", std::nullopt},
        {"http:///etc/passwd", std::nullopt},
        {"http://bad host/s", std::nullopt},
        {"http://radio.example/\r\nX: y", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // nullopt for schemes other than http, https, mms and mmsh, for a missing host or one with
        // a space, and for CR or LF anywhere in the address.
        EXPECT_EQ(SplitGatewayAddress(c.url), c.split);
    }
}

TEST(GatewayAddress, KeepsOnePortPerServerAndMapsRequestsBackToIt) {
    const auto target = SplitGatewayAddress("https://radio.example:8443/live/a.m3u8?k=1");
    ASSERT_TRUE(target);
    EXPECT_EQ(LoopbackAddress(*target, 40000), "http://127.0.0.1:40000/live/a.m3u8?k=1");
    // A playlist's root-relative and relative references come back on that port.
    EXPECT_EQ(UpstreamAddress(*target, "/seg/1.ts"), "https://radio.example:8443/seg/1.ts");
    // Any request path goes back onto the target's upstream scheme and authority.
    EXPECT_EQ(UpstreamAddress(*target, "/live/2.ts?k=1"),
              "https://radio.example:8443/live/2.ts?k=1");

    const auto same = SplitGatewayAddress("https://radio.example:8443/other");
    const auto plain = SplitGatewayAddress("http://radio.example:8443/other");
    ASSERT_TRUE(same && plain);
    // The same scheme, host and port give one key whatever the path; another scheme with the same
    // host and port gives another key.
    EXPECT_EQ(OriginKey(*target), OriginKey(*same));
    EXPECT_NE(OriginKey(*target), OriginKey(*plain));
}

TEST(GatewayAddress, FollowsRedirectsOnlyToWebAddresses) {
    const struct {
        const char* location;
        bool followed;
    } cases[] = {
        {"http://other.example/live", true},
        {"HTTPS://other.example/live", true},
        {"file:///etc/passwd", false},
        {"FILE:///tmp/pipe", false},
        {"fd://0", false},
        {"smb://host/share/file", false},
        {"mms://other.example/live", false},
        {"rtsp://other.example/live", false},
        {"/etc/passwd", false},  // curl has made every followed location absolute
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // Only http and https, in any letter case, are followed; other schemes, a bare path and an
        // empty location are refused.
        EXPECT_EQ(IsFollowableRedirect(c.location), c.followed);
    }
}

}  // namespace
}  // namespace korvale
