/*
 * Builds a GIF logo for a station: a square in a dark shade of one hue, a disc in the bright
 * opposite hue and a light grey centre. The hue comes from a hash of the station id, so one id
 * always gives the same picture. The pixels go out as LZW codes that never build a dictionary, so
 * no compressor is needed.
 */
#include "logo_gif.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace korvale::demo {
namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// A bright colour from a hue in [0, 360).
Rgb FromHue(int hue, int lightness) {
    // hue/60 picks one of six sectors, and rise grows from 0 to 250 across it. For hue 90 and
    // lightness 45, sector 1 gives r 128 and g 255, which scale to 57 and 114.
    const int sector = hue / 60;
    const int rise = (hue % 60) * 255 / 60;
    int r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = 255, g = rise;
            break;
        case 1:
            r = 255 - rise, g = 255;
            break;
        case 2:
            g = 255, b = rise;
            break;
        case 3:
            g = 255 - rise, b = 255;
            break;
        case 4:
            r = rise, b = 255;
            break;
        default:
            r = 255, b = 255 - rise;
            break;
    }
    auto scale = [lightness](int v) { return static_cast<std::uint8_t>(v * lightness / 100); };
    return {scale(r), scale(g), scale(b)};
}

// Values above 65535 lose their upper bits.
void PutLittle16(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The image data as 8-bit LZW codes that never use the dictionary: a clear
// code before every run of 126 pixels keeps the code size at 8 bits, so each
// code is one byte.
std::string UncompressedLzw(const std::vector<std::uint8_t>& pixels) {
    constexpr std::uint8_t kClear = 128;
    constexpr std::uint8_t kEnd = 129;
    constexpr std::size_t kRun = 126;
    std::string codes;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // After each clear code, 126 literals add 125 entries from 130, stopping at 254. The next
        // free code therefore stays below 256, and the code size never grows to 9 bits.
        if (i % kRun == 0)
            codes.push_back(static_cast<char>(kClear));
        codes.push_back(static_cast<char>(pixels[i]));
    }
    codes.push_back(static_cast<char>(kEnd));

    std::string blocks;
    // Codes go out in sub-blocks of at most 255 bytes, each led by its length, and a zero length
    // ends the data. For 10x10 pixels, 102 codes fit in one block.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const auto length = std::min<std::size_t>(255, codes.size() - at);
        blocks.push_back(static_cast<char>(length));
        blocks.append(codes, at, length);
    }
    blocks.push_back('\0');
    return blocks;
}

}  // namespace

std::string MakeStationLogoGif(std::string_view stationId, int size) {
    std::uint32_t hash = 2166136261u;
    for (char c : stationId)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    // The hash of the id's bytes is reduced to a hue in [0, 360); the second colour uses the
    // opposite hue, 180 degrees away.
    const int hue = static_cast<int>(hash % 360);

    // 128 colours, so that the minimum code size is 7 and codes are 8 bits.
    std::array<Rgb, 128> palette{};
    palette[0] = FromHue(hue, 45);
    palette[1] = FromHue((hue + 180) % 360, 95);
    palette[2] = {240, 240, 240};

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size, 0);
    // For size 64 the centre is 31.5 and the radii are 25.6 and 14.08. The inner test comes
    // second, so it overrides the ring.
    const double centre = (size - 1) / 2.0;
    const double outer = size * 0.40;
    const double inner = size * 0.22;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - centre, dy = y - centre;
            const double d2 = dx * dx + dy * dy;
            std::uint8_t index = 0;
            if (d2 <= outer * outer)
                index = 1;
            if (d2 <= inner * inner)
                index = 2;
            pixels[static_cast<std::size_t>(y) * size + x] = index;
        }
    }

    std::string gif = "GIF89a";
    PutLittle16(gif, size);
    PutLittle16(gif, size);
    gif.push_back(static_cast<char>(0xF6));  // global colour table of 128 entries
    gif.push_back('\0');                     // background colour index
    gif.push_back('\0');                     // square pixels
    for (const auto& c : palette) {
        gif.push_back(static_cast<char>(c.r));
        gif.push_back(static_cast<char>(c.g));
        gif.push_back(static_cast<char>(c.b));
    }
    gif.push_back(',');  // image descriptor
    PutLittle16(gif, 0);
    PutLittle16(gif, 0);
    PutLittle16(gif, size);
    PutLittle16(gif, size);
    gif.push_back('\0');
    gif.push_back('\x07');  // minimum code size
    gif += UncompressedLzw(pixels);
    gif.push_back(';');
    return gif;
}

}  // namespace korvale::demo
