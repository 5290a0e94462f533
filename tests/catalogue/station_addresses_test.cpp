/*
 * Checks StationAddresses through a table of cases. The row's own address comes first when it is a
 * stream URL, and the station's alternatives follow in their given order, with any copy of the row
 * address dropped. An id takes its alternatives only on a full match, and an empty or non-stream
 * row address is left out.
 */
#include "station_addresses.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

using Urls = std::vector<std::string>;

TEST(StationAddresses, ListTheRowsAddressFirstThenTheAlternativesOnceEach) {
    const AltAddresses alternatives{
        {"100001", {"http://b.example/2", "http://a.example/1", "mms://c.example/3"}},
        {"1000010", {"http://other.example/"}},
    };
    struct Case {
        const char* name;
        std::string id;
        std::string listUrl;
        Urls expected;
    };
    const Case cases[] = {
        {"alternatives after the list's address",
         "100001",
         "http://a.example/0",
         {"http://a.example/0", "http://b.example/2", "http://a.example/1", "mms://c.example/3"}},
        {"the list's address among the alternatives comes once, first",
         "100001",
         "http://a.example/1",
         {"http://a.example/1", "http://b.example/2", "mms://c.example/3"}},
        {"no alternatives", "100002", "http://a.example/0", {"http://a.example/0"}},
        {"an id is matched whole, not by its start",
         "10000",
         "http://a.example/0",
         {"http://a.example/0"}},
        {"a row address that is no stream is left out",
         "100001",
         "file:///etc/passwd",
         {"http://b.example/2", "http://a.example/1", "mms://c.example/3"}},
        {"an empty row address", "100002", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StationAddresses(alternatives, c.id, c.listUrl), c.expected);
    }
}

}  // namespace
}  // namespace korvale
