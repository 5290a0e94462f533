/*
 * Checks the GBK-to-UTF-8 decoder and the UTF-8-to-GBK encoder from gbk_text.h against fixed byte
 * strings. Each DecodeCase goes through two calls. AppendGbkAsUtf8 appends to a caller's string
 * and returns how many replacements it made, and GbkToUtf8 must give the same text on the same
 * input. The encoding tests check a round trip, the '?' used for text GBK cannot hold, and the
 * exact byte length of a catalogue seed. A large mixed text checks that the replacements are
 * counted across thousands of lines.
 */
#include "gbk_text.h"

#include <string>

#include <gtest/gtest.h>

namespace korvale {
namespace {

// Built once so that the expected strings below can splice the replacement in with +.
const std::string kFffd(kReplacementCharacter);

// One decoding case: what labels a failure, gbk is the input, utf8 the expected text and replaced
// the count AppendGbkAsUtf8 must return.
struct DecodeCase {
    const char* what;
    std::string gbk;
    std::string utf8;
    std::size_t replaced;
};

class GbkDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(GbkDecoding, GivesTheUtf8TextAndCountsReplacements) {
    const auto& c = GetParam();
    std::string out;
    // out starts empty, so the appended text must equal the whole expected string.
    EXPECT_EQ(AppendGbkAsUtf8(c.gbk, out), c.replaced) << c.what;
    EXPECT_EQ(out, c.utf8) << c.what;
    // The one-shot form must agree with the appending form on the same bytes.
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkDecoding,
    testing::Values(DecodeCase{"empty", "", "", 0},
                    DecodeCase{"ascii", "id|name\r\n", "id|name\r\n", 0},
                    DecodeCase{"chinese", "\xD6\xD0\xB9\xFA", "中国", 0},
                    DecodeCase{"mixed", "1|\xD2\xF4\xC0\xD6|Music\r\n", "1|音乐|Music\r\n", 0},
                    // A GBK character whose trail byte is "|" stays one character.
                    DecodeCase{"trail byte looks like a bar",
                               "a\x81\x7C"
                               "b",
                               "a亅b", 0},
                    DecodeCase{"euro sign of code page 936", "\x80", "€", 0},
                    DecodeCase{"byte 0xFF is no GBK",
                               "a\xFF"
                               "b",
                               "a" + kFffd + "b", 1},
                    // A lead byte before an ASCII byte that cannot trail: the ASCII byte survives.
                    DecodeCase{"stray lead before a line end", "\xB0\r\n", kFffd + "\r\n", 1},
                    DecodeCase{"stray lead before a bar, unmapped pair", "\xA1|x", kFffd + "|x", 1},
                    DecodeCase{"unmapped pair above ASCII is one replacement",
                               "\xAA\xA1"
                               "z",
                               kFffd + "z", 1},
                    DecodeCase{"lead byte at the very end", "ab\xD6", "ab" + kFffd, 1},
                    DecodeCase{"valid after invalid", "\xFF\xD6\xD0", kFffd + "中", 1}));

TEST(GbkEncoding, RoundTripsChineseAndAscii) {
    const std::string text = "维吾尔语文艺广播|http://a.example/x?y=1|中国之声";
    const std::string gbk = Utf8ToGbk(text);
    // Pins the encoder's bytes for the first two characters, so a lossless but different encoding
    // would still fail.
    EXPECT_EQ(gbk.substr(0, 4), "\xCE\xAC\xCE\xE1");
    EXPECT_EQ(GbkToUtf8(gbk), text);
}

TEST(GbkEncoding, ReplacesWhatGbkCannotHoldWithAQuestionMark) {
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x8E\xB5"
                        "b"),
              "a?b");  // a musical note emoji
    EXPECT_EQ(Utf8ToGbk("a\xC3"
                        "b"),
              "a?b");                       // a cut UTF-8 sequence
    EXPECT_EQ(Utf8ToGbk("\xE4\xB8"), "?");  // cut at the very end
    EXPECT_EQ(Utf8ToGbk("€"), "\x80");
}

TEST(GbkEncoding, TypeListSeedHasItsExactLength) {
    const std::string seed =
        "id|name|name_en\r\n1|音乐|Music\r\n2|交通|Tranffic\r\n3|体育|Sports\r\n4|综合|Multiple\r\n"
        "5|经济|Economy\r\n6|曲艺|quyi\r\n7|新闻|News\r\n";
    // Every Chinese character here takes two bytes in GBK and every ASCII byte one, so any other
    // encoding shifts this length.
    EXPECT_EQ(Utf8ToGbk(seed).size(), 122u);
}

TEST(GbkDecodingLarge, KeepsEveryLineOfALongMixedText) {
    std::string gbk;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        // Each line carries one 0xFF byte, so 5000 lines must report exactly 5000 replacements.
        gbk += std::to_string(i) + "|\xBD\xBB\xCD\xA8|x\xFF\n";
        expected += std::to_string(i) + "|交通|x" + kFffd + "\n";
    }
    std::string out;
    EXPECT_EQ(AppendGbkAsUtf8(gbk, out), 5000u);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace korvale
