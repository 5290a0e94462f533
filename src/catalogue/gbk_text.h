#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvale {

// Files and server answers are GBK (code page 936); inside the program text is
// UTF-8. These convert at that boundary. Both are safe to call from any thread
// (each call uses its own converter) and never fail: bytes that are not GBK
// become U+FFFD, and characters that GBK cannot hold become '?'.

// Appends the UTF-8 form of `gbk` to `out`; returns how many replacement
// characters were written for bytes that are not GBK.
std::size_t AppendGbkAsUtf8(std::string_view gbk, std::string& out);

[[nodiscard]] std::string GbkToUtf8(std::string_view gbk);
[[nodiscard]] std::string Utf8ToGbk(std::string_view utf8);

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace korvale
