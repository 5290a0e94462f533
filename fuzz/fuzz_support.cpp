/*
 * Helpers shared by the fuzz targets: a UTF-8 shape check and a scratch file for parsers that read
 * from a path.
 */
#include "fuzz_support.h"

#include <fstream>

#include <unistd.h>

namespace korvale::fuzz {

// Checks only each lead byte's pattern and the count of 10xxxxxx continuation bytes. For example,
// C3 A9 passes as one 2-byte sequence. Overlong forms and encoded surrogates also pass.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

std::filesystem::path WriteScratchFile(std::string_view bytes) {
    // The path is fixed on the first call and includes the process id, so fuzzers running in
    // parallel use separate files. Each call overwrites the file.
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("korvale-fuzz-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    return path;
}

}  // namespace korvale::fuzz
