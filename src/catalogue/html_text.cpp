/*
 * Detects an HTML page in downloaded bytes by searching for its usual opening tags without regard
 * to ASCII letter case.
 */
#include "html_text.h"

#include <algorithm>
#include <array>

#include "ascii_case.h"

namespace korvale {
bool ContainsHtmlTags(std::string_view bytes) {
    constexpr std::array<std::string_view, 4> kTags{"<!doctype html", "<html", "<head", "<body"};
    return std::ranges::any_of(kTags, [&](std::string_view tag) {
        // Only the downloaded byte is lowered before comparing, so each tag in kTags must be
        // written in lower case.
        return !std::ranges::search(bytes, tag, [](char a, char b) {
                    return AsciiLower(a) == b;
                }).empty();
    });
}

}  // namespace korvale
