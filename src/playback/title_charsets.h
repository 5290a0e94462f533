#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// Strict conversions for song titles, whose bytes come without a charset:
// unlike the list files' GBK, nothing is replaced here, a byte sequence either
// is the charset or it is not.

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates).
[[nodiscard]] bool IsValidUtf8(std::string_view bytes);

// `bytes` in `charset` (an iconv name such as "GB18030" or "BIG5") as UTF-8;
// none when any byte sequence is not of that charset.
[[nodiscard]] std::optional<std::string> StrictToUtf8(std::string_view bytes, const char* charset);

// How common the Chinese characters of `utf8` are: four points for each of the
// few hundred most frequent characters, one more for each character in the
// first level of GB2312 (common simplified) and one for Big5's (common
// traditional). The same bytes read in the wrong charset give rare characters,
// symbols or private-use codes, and score low.
[[nodiscard]] int CommonCjkCount(std::string_view utf8);

// Whether `utf8` holds a character no title shows: a control character, a
// private-use code or the replacement character.
[[nodiscard]] bool HasUnshownCharacter(std::string_view utf8);

}  // namespace korvale
