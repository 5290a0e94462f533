#pragma once

#include <filesystem>
#include <string>

#include "status.h"

namespace korvale {

// "last.kor": the station started last, its id and its display name.
struct LastStation {
    std::string id;
    std::string name;  // UTF-8
};

// Two lines, id and name, each ended with CR LF, GBK on disk; written whole
// through a temporary file. A line end inside the name is written as a blank,
// so the file always reads back as two lines.
[[nodiscard]] Status WriteLastStation(const std::filesystem::path& file, const LastStation& last);

// Reads "last.kor" (LF or CR LF). A missing file is an error naming it; a file
// with only the id gives an empty name; an empty file gives an empty id.
[[nodiscard]] Result<LastStation> ReadLastStation(const std::filesystem::path& file);

}  // namespace korvale
