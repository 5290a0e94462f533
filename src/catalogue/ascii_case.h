#pragma once

#include <string_view>

namespace korvale {

// Letter case of ASCII only: list headers, column names, schemes, tags and
// media types are ASCII, and GBK or UTF-8 bytes above 0x7F stay as they are.
// Inline, as the filter calls it for every byte it searches.
[[nodiscard]] constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace korvale
