#pragma once

#include "list_data.h"
#include "status.h"

namespace korvale {

// The favourites join, as the query
//   select a.id,name,user_num,name_en,url from favor_list.txt as a,
//   channel_list.txt as b where a.id=b.id
// would answer it: columns id, name, user_num, name_en, url; one row per
// favourite line whose id is a station's id (ids compared as text, exactly),
// in the order of the favourites file. The placeholder "0" and ids that the
// station list lacks give no row. Every row of both inputs takes part,
// whatever filter a table over them has.
//
// An error when a needed column is missing from either header.
[[nodiscard]] Result<ListData> JoinFavourites(const ListData& favourites, const ListData& stations);

inline constexpr const char* kFavouritesJoinQuery =
    "select a.id,name,user_num,name_en,url from favor_list.txt as a, channel_list.txt as b "
    "where a.id=b.id";

}  // namespace korvale
