#include "stream_url.h"

#include <algorithm>
#include <array>

#include "ascii_case.h"

namespace korvale {

bool IsStreamUrl(std::string_view url) {
    static constexpr std::array<std::string_view, 7> kSchemes{"http", "https", "mms", "mmsh",
                                                              "mmst", "rtsp",  "rtmp"};
    const auto colon = url.find("://");
    if (colon == std::string_view::npos)
        return false;
    const auto scheme = url.substr(0, colon);
    const bool known = std::ranges::any_of(
        kSchemes, [&](std::string_view s) { return EqualIgnoringAsciiCase(s, scheme); });
    // A line end or other control character hidden in an address would split
    // a list row or reach the player.
    return known && url.size() > colon + 3 &&
           std::ranges::none_of(url, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace korvale
