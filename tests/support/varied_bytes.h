#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvale::test {

// Bytes that are not all alike (a xorshift sequence), so that a misplaced or
// missing piece of a transferred file shows.
inline std::string VariedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

}  // namespace korvale::test
