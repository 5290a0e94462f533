/*
 * Splits text into views that point into the caller's text, so that text must outlive the lines.
 */
#include "text_lines.h"

namespace korvale {

std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(WithoutCr(text.substr(start, end - start)));
        // Past a final LF, start equals the size, so "a\n" gives only "a".
        start = end + 1;
    }
    return lines;
}

}  // namespace korvale
