#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// The amounts line of the download dialog before the first known total.
inline constexpr std::string_view kAmountsAtStart = "0/0";

// A number with two decimals and comma thousands separators: 1024 gives
// "1,024.00". The value is rounded as a 32-bit float holds it.
[[nodiscard]] std::string FormatAmount(float value);

// The amounts line for `received` bytes of `total`: each side in MB when it is
// above 1048576 bytes, else in KB, with two decimals, as in "512.00KB / 3.00MB".
// Nothing when the total is not known (0): the line keeps what it showed.
[[nodiscard]] std::optional<std::string> AmountsText(std::uint64_t received, std::uint64_t total);

}  // namespace korvale
