#pragma once

#include <string>
#include <string_view>

namespace korvale {

// Adds one note to a list of notes for the log, separated by "; ".
inline void AppendNote(std::string& notes, std::string_view note) {
    if (!notes.empty())
        notes += "; ";
    notes += note;
}

}  // namespace korvale
