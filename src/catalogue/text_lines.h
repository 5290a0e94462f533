#pragma once

#include <string_view>
#include <vector>

namespace korvale {

// Splits text into lines that end in LF or CR LF; the line ends are not part of
// the lines. Text after the last line end is one more line when not empty, so
// an empty last line is never reported. Empty lines elsewhere are kept.
[[nodiscard]] std::vector<std::string_view> SplitLines(std::string_view text);

// The line without one trailing CR.
[[nodiscard]] std::string_view WithoutCr(std::string_view line);

}  // namespace korvale
