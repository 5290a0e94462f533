// Filter expressions as the window builds them from what a listener types:
// parsing never crashes, and a parsed filter matches any field without one.
#include "filter.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const auto bytes = fuzz::Bytes(data, size);
    if (auto filter = Filter::Parse(bytes)) {
        static_cast<void>(filter.value().Matches(bytes));
        static_cast<void>(filter.value().Matches(""));
    }
    // A keyword typed into the search box always makes a valid filter.
    fuzz::Require(Filter::Parse(SearchFilterText(bytes)).ok());
    fuzz::Require(Filter::Parse(LiteralSearchFilterText(bytes)).ok());
    return 0;
}
