/*
 * Reads and writes the listener's volume, mute and notification choices as key=value text, with
 * ReadListenerSettings and WriteListenerSettings wrapping the parse and format steps around
 * whole-file reading and writing.
 */
#include "listener_settings.h"

#include <charconv>
#include <optional>

#include "atomic_file.h"
#include "text_lines.h"

namespace korvale {
namespace {

// Accepts only a plain decimal within low to high inclusive: from_chars refuses blanks and a plus
// sign, trailing text fails the end check, and 150 for volume is out of range.
std::optional<int> WholeNumber(std::string_view text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

ListenerSettings ParseListenerSettings(std::string_view bytes) {
    ListenerSettings settings;
    // Keys match exactly and the value is everything after the first equals sign; a key repeated
    // on a later line overrides the earlier one.
    for (const std::string_view line : SplitLines(bytes)) {
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "volume") {
            if (auto volume = WholeNumber(value, 0, 100))
                settings.volume = *volume;
        } else if (key == "mute") {
            if (auto muted = WholeNumber(value, 0, 1))
                settings.muted = *muted == 1;
        } else if (key == "notify") {
            if (auto notify = WholeNumber(value, 0, 1))
                settings.notifications = *notify == 1;
        }
    }
    return settings;
}

std::string FormatListenerSettings(const ListenerSettings& settings) {
    // The defaults give volume=60, mute=0 and notify=1 on three LF-ended lines, which
    // ParseListenerSettings reads back unchanged.
    return "volume=" + std::to_string(settings.volume) + "\nmute=" + (settings.muted ? "1" : "0") +
           "\nnotify=" + (settings.notifications ? "1" : "0") + "\n";
}

ListenerSettings ReadListenerSettings(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes))
        return {};
    return ParseListenerSettings(bytes);
}

Status WriteListenerSettings(const std::filesystem::path& file, const ListenerSettings& settings) {
    return WriteFileAtomically(file, FormatListenerSettings(settings));
}

}  // namespace korvale
