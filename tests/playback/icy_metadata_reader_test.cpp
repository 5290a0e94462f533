// Taking an ICY stream apart into its audio and its metadata blocks, however
// the network cuts it into reads.
#include "icy_metadata_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

// A block as servers send it: the length byte in sixteens, then the text
// padded with zeros.
std::string Block(std::string text) {
    text.resize((text.size() + 15) / 16 * 16, '\0');
    return static_cast<char>(text.size() / 16) + text;
}

struct Taken {
    std::string audio;
    std::vector<std::string> blocks;
};

// Feeds `stream` in reads of `readSize` bytes (0: all at once).
Taken Read(std::size_t interval, const std::string& stream, std::size_t readSize) {
    Taken taken;
    IcyMetadataReader reader(
        interval, [&taken](std::string_view block) { taken.blocks.emplace_back(block); });
    const std::size_t step = readSize == 0 ? stream.size() : readSize;
    for (std::size_t at = 0; at < stream.size(); at += step)
        reader.Feed(std::string_view(stream).substr(at, step), taken.audio);
    return taken;
}

TEST(IcyMetadataReader, KeepsTheAudioWholeAndHandsOverEveryBlockWhateverTheReads) {
    const std::string first = Block("StreamTitle='One';");
    const std::string largest = Block("StreamTitle='" + std::string(4065, 'x') + "';");
    ASSERT_EQ(largest.size(), 1u + 4080u);
    const std::string none(1, '\0');  // "no change"

    std::string audio;
    for (int i = 0; i < 40; ++i)
        audio += static_cast<char>('a' + i % 26);
    // Every 10 audio bytes a block: a title, the largest one, an empty one, a title.
    const std::string stream = audio.substr(0, 10) + first + audio.substr(10, 10) + largest +
                               audio.substr(20, 10) + none + audio.substr(30, 10) + first +
                               audio.substr(0, 3);
    for (std::size_t readSize : {0u, 1u, 2u, 7u, 10u, 11u, 17u, 4096u}) {
        SCOPED_TRACE(readSize);
        const Taken taken = Read(10, stream, readSize);
        EXPECT_EQ(taken.audio, audio + audio.substr(0, 3));
        ASSERT_EQ(taken.blocks.size(), 3u);
        EXPECT_EQ(taken.blocks[0], first.substr(1));
        EXPECT_EQ(taken.blocks[1], largest.substr(1));
        EXPECT_EQ(taken.blocks[2], first.substr(1));
    }
}

TEST(IcyMetadataReader, ReadsTheIntervalAServerAnnounces) {
    const struct {
        const char* value;
        std::size_t interval;
    } cases[] = {
        {" 16000", 16000},
        {"8192", 8192},
        {"8192 ", 8192},
        {"", 0},
        {"  ", 0},
        {"-1", 0},
        {"16k", 0},
        {"0", 0},
        {"abc", 0},
        {"99999999999999999999", 0},
        {"1048576", 1048576},
        {"1048577", 0},  // beyond any real server's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MetadataInterval(c.value), c.interval);
    }
}

}  // namespace
}  // namespace korvale
