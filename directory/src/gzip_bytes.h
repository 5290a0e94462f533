#pragma once

#include <string>
#include <string_view>

#include "status.h"

namespace korvale::directory {

// `bytes` in gzip form at the best compression, without a time stamp or a
// file name in the header, so the same input always gives the same output.
[[nodiscard]] Result<std::string> GzipBytes(std::string_view bytes);

// The inverse, for checking what was written; an error for anything that is
// not one whole gzip member.
[[nodiscard]] Result<std::string> GunzipBytes(std::string_view gzip);

}  // namespace korvale::directory
