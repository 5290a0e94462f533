#pragma once

#include <string_view>

namespace korvale {

// Whether downloaded bytes hold an HTML page: a login or error page that a
// server sends in place of a list or a stream. Looks for the tags every page
// has ("<!doctype html", "<html", "<head", "<body"), letter case ignored.
[[nodiscard]] bool ContainsHtmlTags(std::string_view bytes);

}  // namespace korvale
