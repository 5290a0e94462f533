#pragma once

#include <string_view>

namespace korvale {

// Station addresses come from lists downloaded from the network; only those
// that the lists accept as stream addresses (IsStreamUrl: http, https, mms,
// mmsh, mmst, rtsp, rtmp, letter case ignored) may reach the player.
[[nodiscard]] bool IsStreamAddress(std::string_view url);

}  // namespace korvale
