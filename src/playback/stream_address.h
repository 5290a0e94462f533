#pragma once

#include <string_view>

namespace korvale {

// Station addresses come from lists downloaded from the network; only these
// stream schemes may reach the player: http, https, mms, mmsh, mmst, rtsp,
// rtmp (letter case ignored).
[[nodiscard]] bool IsStreamAddress(std::string_view url);

}  // namespace korvale
