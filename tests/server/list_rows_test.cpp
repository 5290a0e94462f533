/*
 * Checks two helpers against table-driven cases. RowsHaveColumns decides whether a downloaded list
 * answer splits into rows of exactly the expected number of bar-separated fields. ListFileText
 * puts a header line ending in CR LF in front of that answer and leaves the answer's bytes as they
 * are.
 */
#include <gtest/gtest.h>

#include "list_refresh.h"

namespace korvale {
namespace {

TEST(ListRows, AreCheckedForTheListsColumnCount) {
    struct Case {
        const char* name;
        std::string answer;
        std::size_t columns;
        bool wellFormed;
    };
    // A station row has eleven fields separated by ten bars, so it passes with 11 columns and
    // fails with 4.
    const std::string station = "1|n|e|1|1|http://x|0|9|0|0|2001";
    const Case cases[] = {
        {"no rows", "", 11, true},
        {"LF rows", station + "\n" + station + "\n", 11, true},
        {"CR LF rows", station + "\r\n" + station + "\r\n", 11, true},
        {"last row without a line end", station + "\n" + station, 11, true},
        {"a row short of a field", station + "\n1|n|e|1|1|http://x|0|9|0|0\n", 11, false},
        {"a row with a field too many", station + "|x\n", 11, false},
        {"an empty row inside", station + "\n\n" + station + "\n", 11, false},
        {"an HTML page", "<html><body>Service unavailable</body></html>\n", 11, false},
        {"an area row", "2001|\xD6\xD0\xD1\xEB|State|0\n", 4, true},
        {"a station row as an area", station + "\n", 4, false},
        {"a bar as the second byte of a GBK character", "2002|\x81\x7C|x|0\n", 4, true},
        {"a lead byte takes the bar after it", "2002|x\x81|y|0\n", 4, false},
        {"a lone CR row", "\r\n", 4, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RowsHaveColumns(c.answer, c.columns), c.wellFormed) << c.name;
    }
}

TEST(ListFileText, IsTheHeaderWithCrLfAndTheAnswerByteForByte) {
    EXPECT_EQ(ListFileText(kAreaHeader, "1|a|b|0\n2|c|d|1\n"),
              "id|name|name_en|parent\r\n1|a|b|0\n2|c|d|1\n");
    EXPECT_EQ(ListFileText(kStationHeader, ""),
              "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n");
    // An answer that already uses CR LF keeps it; only the header's line end is supplied.
    EXPECT_EQ(ListFileText(kAreaHeader, "1|a|b|0\r\n"), "id|name|name_en|parent\r\n1|a|b|0\r\n");
}

}  // namespace
}  // namespace korvale
