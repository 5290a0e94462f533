#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// What the listener set and finds again at the next start.
struct ListenerSettings {
    int volume = 60;     // 0 to 100; while muted, the level the unmute restores
    bool muted = false;  // the mute button silenced the player
    // Desktop notifications of a new station or title while the window is hidden.
    bool notifications = true;
    bool operator==(const ListenerSettings&) const = default;
};

// "settings.txt": one "key=value" line each, ASCII. Unknown keys, damaged
// lines and values out of range are passed over, so a damaged file gives the
// defaults for what it lost and never stops the start.
[[nodiscard]] ListenerSettings ParseListenerSettings(std::string_view bytes);
[[nodiscard]] std::string FormatListenerSettings(const ListenerSettings& settings);

// A missing or unreadable file gives the defaults.
[[nodiscard]] ListenerSettings ReadListenerSettings(const std::filesystem::path& file);
// Written whole through a temporary file.
[[nodiscard]] Status WriteListenerSettings(const std::filesystem::path& file,
                                           const ListenerSettings& settings);

}  // namespace korvale
