/*
 * Compares ASCII letters without regard to case; texts of different lengths are never equal.
 */
#include "ascii_case.h"

#include <algorithm>

namespace korvale {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace korvale
