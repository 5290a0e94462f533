#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// Readers of the configuration and upgrade answers. They scan bytes: no line
// end is converted, so a CR before an LF stays the last byte of a value.
// Malformed answers never fail; missing keys or line ends give empty values.

struct Account {
    std::string userId;
    std::string password;
    bool operator==(const Account&) const = default;
};

struct ListLocations {
    std::string area;
    std::string recommend;
    std::string channel;
    bool operator==(const ListLocations&) const = default;
};

// The text after the first "=" up to the next LF is the user id; the text after
// the next "=" past that LF, up to the LF after it, is the password.
[[nodiscard]] Account ParseAccount(std::string_view answer);

// "area=" at the start of a line (after an LF), then the first "mend=" and the
// first "nnel=", each searched after the previous value's LF. A value counts
// only when an LF ends it; a missing one empties itself and all later ones.
[[nodiscard]] ListLocations ParseListLocations(std::string_view answer);

// The text after the first "apk=" up to the next LF; nothing when there is no
// such key or no LF after it. An empty location still offers an installer.
[[nodiscard]] std::optional<std::string> FindInstallerLocation(std::string_view answer);

}  // namespace korvale
