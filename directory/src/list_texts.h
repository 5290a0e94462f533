#pragma once

#include <string>
#include <string_view>

#include "catalogue_model.h"

namespace korvale::directory {

// Where the published files lie under the static folder; the configuration
// answer names the first three, the alternative list's place is fixed.
inline constexpr std::string_view kAreaLocation = "lists/area.txt";
inline constexpr std::string_view kRecommendLocation = "lists/recommend.txt";
inline constexpr std::string_view kChannelLocation = "lists/channel.txt";
inline constexpr std::string_view kAltLocation = "lists/alt.txt";
inline constexpr std::string_view kLogoFolder = "logo";
inline constexpr std::string_view kUpdateFolder = "update";

// The list answers: GBK rows ended by LF, without a header line.
[[nodiscard]] std::string AreaRows(const Catalogue& catalogue);
[[nodiscard]] std::string ChannelRows(const Catalogue& catalogue);
// The recommended stations in their order; ids without a station are left out.
[[nodiscard]] std::string RecommendRows(const Catalogue& catalogue);
// The alternative list, which goes out as a file: header "id|url" ended by
// CR LF, then rows ended by LF.
[[nodiscard]] std::string AltListText(const Catalogue& catalogue);

// Whether `name` may become a file name in a published folder: letters,
// digits, '-', '_' and '.', not starting with '.'.
[[nodiscard]] bool SafeFileName(std::string_view name);

}  // namespace korvale::directory
