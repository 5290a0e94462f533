/*
 * Stores and restores the last started station as two GBK lines, id then name, converting to and
 * from UTF-8 at the file boundary.
 */
#include "last_station.h"

#include <algorithm>

#include "atomic_file.h"
#include "gbk_text.h"
#include "text_lines.h"

namespace korvale {
namespace {

// Each CR or LF becomes a blank, so a name split over two lines, such as Jazz and FM, is stored as
// the single line Jazz FM.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

}  // namespace

Status WriteLastStation(const std::filesystem::path& file, const LastStation& last) {
    const std::string bytes =
        Utf8ToGbk(OneLine(last.id)) + "\r\n" + Utf8ToGbk(OneLine(last.name)) + "\r\n";
    return WriteFileAtomically(file, bytes);
}

Result<LastStation> ReadLastStation(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes))
        return Result<LastStation>::Error("cannot read " + file.string());
    const auto lines = SplitLines(bytes);
    LastStation last;
    // A missing line leaves its field empty instead of failing the read.
    if (!lines.empty())
        last.id = GbkToUtf8(lines[0]);
    if (lines.size() > 1)
        last.name = GbkToUtf8(lines[1]);
    return last;
}

}  // namespace korvale
