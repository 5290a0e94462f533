/*
 * Checks IsStreamUrl against a table. Only http, https, mms, mmsh, mmst, rtsp and rtmp are
 * accepted, in any letter case, followed by "://" and a non-empty rest. A leading space, a missing
 * or single slash, or a CR, LF or NUL anywhere in the URL rejects it.
 */
#include "stream_url.h"

#include <string>

#include <gtest/gtest.h>

namespace korvale {
namespace {

struct UrlCase {
    std::string url;
    bool stream;
};

const UrlCase kUrlCases[] = {
    {"http://a", true},
    {"https://a/live.m3u8", true},
    {"HTTP://A/B", true},
    {"mms://a/s", true},
    {"mmsh://a/s", true},
    {"mmst://a/s", true},
    {"rtsp://a/s", true},
    {"RtMp://a/app", true},
    {"http://a/x|y", true},
    {"ftp://a/b", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"httpx://a", false},
    {"http:/a", false},
    {"http://", false},
    {"", false},
    {" http://a", false},
    {"//a/b", false},
    {"http://a\nhttp://b", false},
    {"http://a\r", false},
    {std::string("http://a\0b", 10), false},
};

TEST(StreamUrl, AcceptsOnlyStreamSchemesFollowedByAnAddress) {
    for (const auto& c : kUrlCases)
        EXPECT_EQ(IsStreamUrl(c.url), c.stream) << c.url;
}

}  // namespace
}  // namespace korvale
