#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace korvale {

// Takes an ICY stream apart as it arrives: after every `interval` bytes of
// audio the server puts one length byte (the block's size in sixteens) and
// that many bytes of metadata. The audio comes out whole and in order, however
// the stream was cut into reads; each metadata block with content goes to the
// block handler (a zero-length block says "no change" and is not passed on).
class IcyMetadataReader final {
  public:
    using BlockHandler = std::function<void(std::string_view block)>;

    IcyMetadataReader(std::size_t interval, BlockHandler onBlock);

    // Appends the audio of `bytes` to `audio`.
    void Feed(std::string_view bytes, std::string& audio);

  private:
    std::size_t interval_;
    BlockHandler onBlock_;
    std::size_t audioLeft_;      // audio bytes before the next length byte
    std::size_t blockLeft_ = 0;  // metadata bytes still to come
    bool inBlock_ = false;
    std::string block_;
};

// The metadata interval an answer announces ("icy-metaint: 16000"); 0 when it
// announces none or one no server would send.
[[nodiscard]] std::size_t MetadataInterval(std::string_view headerValue);

}  // namespace korvale
