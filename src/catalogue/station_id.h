#pragma once

#include <string_view>

namespace korvale {

// A station id is decimal digits only. Ids come from downloaded lists, so an
// id is checked before it becomes part of a file name or an address.
[[nodiscard]] constexpr bool IsStationId(std::string_view id) {
    if (id.empty())
        return false;
    for (char c : id)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace korvale
