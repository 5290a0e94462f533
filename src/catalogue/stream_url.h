#pragma once

#include <string_view>

namespace korvale {

// Addresses in the station lists are data from the network. An address is
// kept only with a stream scheme (http, https, mms, mmsh, mmst, rtsp, rtmp;
// letter case ignored), something after "://" and no control character.
[[nodiscard]] bool IsStreamUrl(std::string_view url);

}  // namespace korvale
