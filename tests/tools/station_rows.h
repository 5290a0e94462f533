#pragma once

#include <string>
#include <string_view>

namespace korvale::test {

// Rows of a small station list (GBK) for the check_streams tests.
inline constexpr std::string_view kStationHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n";

inline std::string StationRow(const std::string& id, const std::string& nameGbk,
                              const std::string& url) {
    return id + "|" + nameGbk + "|En|1|1|" + url + "|0|10|0|0|2001\n";
}

// 亅 in GBK: its second byte is the byte of "|".
inline const std::string kBarByteNameGbk = "\x81\x7C";
// 中文 in GBK.
inline const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";

}  // namespace korvale::test
