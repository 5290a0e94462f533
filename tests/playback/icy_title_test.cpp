#include "icy_title.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace korvale {
namespace {

struct TitleCase {
    const char* what;
    std::string block;                 // a metadata block as the station sends it
    std::optional<std::string> shown;  // the title the window shows; none: nothing
};

const std::string kGbkJay = "\xD6\xDC\xBD\xDC\xC2\xD7 - \xB5\xBE\xCF\xE3";   // 周杰伦 - 稻香
const std::string kBig5Jay = "\xA9\x50\xAA\x4E\xAD\xDB - \xBD\x5F\xAD\xBB";  // 周杰倫 - 稻香
const std::string kGbkMoon = "\xD4\xC2\xC1\xC1\xB4\xFA\xB1\xED\xCE\xD2\xB5\xC4\xD0\xC4";
const std::string kBig5Moon = "\xA4\xEB\xAB\x47\xA5\x4E\xAA\xED\xA7\xDA\xAA\xBA\xA4\xDF";

std::string Block(const std::string& title) {
    return "StreamTitle='" + title + "';StreamUrl='http://example.org/';";
}

TEST(IcyTitle, GivesEachStationsTitleInReadableText) {
    const TitleCase cases[] = {
        {"UTF-8", Block("周杰伦 - 稻香"), "周杰伦 - 稻香"},
        {"UTF-8 Western", Block("Beyoncé - Halo"), "Beyoncé - Halo"},
        {"plain ASCII", Block("Queen - Bohemian Rhapsody"), "Queen - Bohemian Rhapsody"},
        {"GBK", Block(kGbkJay), "周杰伦 - 稻香"},
        {"GBK, no spaces", Block(kGbkMoon), "月亮代表我的心"},
        {"GB18030 four-byte character", Block("\xCE\xD2\xB0\xAE\xC4\xE3 \x81\x39\xEE\x39"),
         "我爱你 㐀"},
        {"GB18030 beyond the BMP", Block("\xD6\xDC\xBD\xDC\xC2\xD7 \x95\x32\x82\x36"), "周杰伦 𠀀"},
        {"Big5", Block(kBig5Jay), "周杰倫 - 稻香"},
        {"Big5, no spaces", Block(kBig5Moon), "月亮代表我的心"},
        {"Big5, short and valid GBK too", Block("\xB6\xC7\xBB\xA1"), "傳說"},
        {"Big5 that reads as rare GBK", Block("\xB7\x52\xB1\xA1"), "愛情"},
        {"numeric references", Block("&#21608;&#26480;&#20262; - &#31291;&#39321;"),
         "周杰伦 - 稻香"},
        {"hexadecimal references", Block("&#x5468;&#X6770;&#x4F26;"), "周杰伦"},
        {"named references", Block("Tom &amp; Jerry &lt;live&gt; &quot;A&quot; &apos;B&apos;"),
         "Tom & Jerry <live> \"A\" 'B'"},
        {"unknown and broken references stay", Block("R&B &nbsp; &#; &#xZZ; &#0; AT&T"),
         "R&B &nbsp; &#; &#xZZ; &#0; AT&T"},
        {"an apostrophe inside", Block("Don't Stop"), "Don't Stop"},
        {"quote and semicolon inside", "StreamTitle='Rock';n'Roll';StreamUrl='';", "Rock';n'Roll"},
        {"title last, zero padding", std::string("StreamTitle='Song';\0\0\0\0", 23), "Song"},
        {"spaces trimmed", Block("  Song  "), "Song"},
        {"other keys first", "StreamUrl='x';StreamTitle='Song';", "Song"},
        {"empty title", Block(""), std::nullopt},
        {"no title key", "StreamUrl='http://example.org/';", std::nullopt},
        {"unterminated title", "StreamTitle='Song", std::nullopt},
        {"Latin-1 bytes", Block("Caf\xE9"), std::nullopt},
        {"neither charset", Block("\xFF\xFE\x80\x81"), std::nullopt},
        {"broken UTF-8, broken GBK", Block("\xC3\x28\xA0"), std::nullopt},
        {"a control character", Block("Song\x01"), std::nullopt},
        {"GBK symbols only", Block("\xA1\xEF\xA1\xEF"), std::nullopt},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TitleFromMetadata(c.block), c.shown);
    }
}

std::string AsLatin1(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

TEST(IcyTitle, TurnsTheEnginesLatin1ReadingBackIntoTheTitle) {
    const TitleCase cases[] = {
        {"GBK read as Latin-1", AsLatin1(kGbkJay), "周杰伦 - 稻香"},
        {"Big5 read as Latin-1", AsLatin1(kBig5Moon), "月亮代表我的心"},
        {"UTF-8 passed through", "周杰伦 - 稻香", "周杰伦 - 稻香"},
        {"Western letters kept", "Beyoncé - Déjà vu", "Beyoncé - Déjà vu"},
        {"references decoded", "&#21608;&#26480;&#20262;", "周杰伦"},
        {"neither charset dropped", AsLatin1("\x80\x81 \xA0"), std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TitleFromEngineText(c.block), c.shown);
    }
}

TEST(IcyTitle, TakesTheRawValueUpToTheEndThatAKeyFollows) {
    EXPECT_EQ(StreamTitleBytes("StreamTitle='a';b';StreamUrl='';"), "a';b");
    EXPECT_EQ(StreamTitleBytes("StreamTitle='it''s';"), "it''s");
    EXPECT_EQ(StreamTitleBytes("StreamTitle='x';  \r\n"), "x");
    EXPECT_EQ(StreamTitleBytes("StreamTitle='';"), "");
}

}  // namespace
}  // namespace korvale
