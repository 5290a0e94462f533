#pragma once

#include <span>
#include <string>

#include "log.h"

namespace korvale {

// The log as the program's command line asks for it: the file of
// DefaultLogFile(), info and above; "--verbose" adds the debug lines and a
// copy of every line on standard error.
[[nodiscard]] LogOptions ProgramLogOptions(std::span<const std::string> arguments);

}  // namespace korvale
