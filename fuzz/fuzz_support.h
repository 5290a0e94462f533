#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvale::fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property the parser promises; a broken one is a finding like a crash.
inline void Require(bool holds) {
    if (!holds)
        std::abort();
}

// Whether `text` is well-formed UTF-8: what every GBK conversion must give.
bool IsUtf8(std::string_view text);

// A file of this process's own for the readers that take a path, holding `bytes`.
std::filesystem::path WriteScratchFile(std::string_view bytes);

}  // namespace korvale::fuzz
