// A station's stream taken apart into audio and metadata blocks: the first
// byte chooses the interval, the second how the rest is cut into reads. The
// audio that comes out is the same however the stream was cut, every block
// handed over is as long as its length byte said, and nothing is lost or
// invented: audio and blocks with their length bytes add up to the input, but
// for a block cut off at the end.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "icy_metadata_reader.h"

namespace {

struct Taken {
    std::string audio;
    std::vector<std::string> blocks;
};

Taken Read(std::size_t interval, std::string_view stream, std::size_t readSize) {
    Taken taken;
    korvale::IcyMetadataReader reader(
        interval, [&taken](std::string_view block) { taken.blocks.emplace_back(block); });
    for (std::size_t at = 0; at < stream.size(); at += readSize)
        reader.Feed(stream.substr(at, readSize), taken.audio);
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using korvale::fuzz::Require;
    if (size < 2)
        return 0;
    const std::size_t interval = 1 + data[0] % 64;
    const std::size_t readSize = 1 + data[1] % 37;
    const std::string_view stream = korvale::fuzz::Bytes(data + 2, size - 2);

    const Taken whole = Read(interval, stream, stream.size() + 1);
    const Taken pieces = Read(interval, stream, readSize);
    Require(whole.audio == pieces.audio);
    Require(whole.blocks == pieces.blocks);
    std::size_t accounted = whole.audio.size();
    for (const std::string& block : whole.blocks) {
        Require(!block.empty() && block.size() % 16 == 0 && block.size() <= 4080);
        accounted += 1 + block.size();
    }
    Require(accounted <= stream.size());
    // What is left over is at most one interval's length byte, zero-length
    // blocks and one block cut off by the end of the input.
    Require(stream.size() - accounted <= (stream.size() / (interval + 1) + 1) + 4080);
    return 0;
}
