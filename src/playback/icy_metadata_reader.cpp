/*
 * Separates audio from in-band ICY metadata with a small state machine kept across Feed calls:
 * audioLeft_ counts audio until the next length byte, then blockLeft_ counts metadata bytes until
 * the block ends and the interval starts again. MetadataInterval parses the header value that sets
 * that interval.
 */
#include "icy_metadata_reader.h"

#include <algorithm>
#include <charconv>

namespace korvale {
namespace {

// Servers use a few KiB; anything beyond this is not an interval but a wish
// to make us keep megabytes of audio before reading the next length byte.
constexpr std::size_t kLargestInterval = 1024 * 1024;

}  // namespace

IcyMetadataReader::IcyMetadataReader(std::size_t interval, BlockHandler onBlock)
    : interval_(interval), onBlock_(std::move(onBlock)), audioLeft_(interval) {}

void IcyMetadataReader::Feed(std::string_view bytes, std::string& audio) {
    while (!bytes.empty()) {
        if (audioLeft_ > 0) {
            const std::size_t part = std::min(audioLeft_, bytes.size());
            audio.append(bytes.substr(0, part));
            bytes.remove_prefix(part);
            audioLeft_ -= part;
        } else if (!inBlock_) {
            // The length byte counts sixteens: 2 means 32 metadata bytes follow, 0 means none.
            blockLeft_ = static_cast<unsigned char>(bytes.front()) * std::size_t{16};
            bytes.remove_prefix(1);
            inBlock_ = true;
            block_.clear();
        } else {
            const std::size_t part = std::min(blockLeft_, bytes.size());
            block_.append(bytes.substr(0, part));
            bytes.remove_prefix(part);
            blockLeft_ -= part;
        }
        // Checked after every step so a zero length byte closes its block at once, without waiting
        // for more input.
        if (inBlock_ && blockLeft_ == 0) {
            inBlock_ = false;
            audioLeft_ = interval_;
            if (!block_.empty() && onBlock_)
                onBlock_(block_);
        }
    }
}

std::size_t MetadataInterval(std::string_view headerValue) {
    const auto first = headerValue.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return 0;
    headerValue.remove_prefix(first);
    std::size_t interval = 0;
    const auto [end, error] =
        std::from_chars(headerValue.data(), headerValue.data() + headerValue.size(), interval);
    const std::string_view rest(end, headerValue.data() + headerValue.size() - end);
    // Anything but digits with blanks around them, such as "16000abc", a minus sign or a value too
    // large for size_t, gives 0.
    if (error != std::errc() || rest.find_first_not_of(" \t") != std::string_view::npos)
        return 0;
    // An interval above 1 MiB is also refused and gives 0.
    return interval <= kLargestInterval ? interval : 0;
}

}  // namespace korvale
