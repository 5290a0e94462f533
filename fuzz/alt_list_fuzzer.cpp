// The alternative-address list: once written, the list reads back as written.
// (The first writing may still change an address: bytes that were not GBK read
// as U+FFFD, which GBK writes as "?".)
#include "alt_addresses.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const AltList read = ParseAltList(fuzz::Bytes(data, size));
    fuzz::Require(read.addresses.size() <=
                  ParseAltList(FormatAltList(read.addresses)).addresses.size());
    const std::string written = FormatAltList(read.addresses);
    const AltList again = ParseAltList(written);
    fuzz::Require(FormatAltList(again.addresses) == written);
    fuzz::Require(!again.notes.headerMissing && again.notes.skippedRows == 0);
    return 0;
}
