// The last station's file: whatever it holds reads back as UTF-8 text.
#include "fuzz_support.h"
#include "last_station.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const auto path = fuzz::WriteScratchFile(fuzz::Bytes(data, size));
    if (auto last = ReadLastStation(path)) {
        fuzz::Require(fuzz::IsUtf8(last.value().id));
        fuzz::Require(fuzz::IsUtf8(last.value().name));
    }
    return 0;
}
