#pragma once

#include <string>
#include <string_view>

#include "temp_dir.h"

namespace korvale::test {

// Small catalogue files as the data folder holds them: GBK, CR LF headers,
// LF-only data rows for the station and area lists, CR LF elsewhere.
// Stations (id, name, type, dyn_area):
//   100001 中国之声 4 2001 | 100002 北京交通广播 2 2002 | 100003 Hit FM 1 2002
//   100004 维吾尔语文艺广播 (empty name_en) 6 2011 | 100005 音乐之声 1 1002
std::string StationListUtf8();
std::string AreaListUtf8();  // 2001 中央, 2002 北京, 2011 新疆, 2036 国际 > 1002 美国, 1006 英国
std::string TypeListUtf8();  // the seven types, exactly as seeded

// Writes `utf8` as GBK to dir/name.
void WriteGbk(const TempDir& dir, const std::string& name, std::string_view utf8);

// Writes every list of a fresh data folder, favourites as first written.
void WriteSampleCatalogue(const TempDir& dir);

}  // namespace korvale::test
