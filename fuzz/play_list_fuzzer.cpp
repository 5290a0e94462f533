// The play list file ("tmpId.txt") the previous and next buttons walk: one id
// per line, whatever else the file holds.
#include "fuzz_support.h"
#include "play_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const auto path = fuzz::WriteScratchFile(fuzz::Bytes(data, size));
    if (auto ring = ReadPlayList(path)) {
        for (const std::string& id : ring.value())
            fuzz::Require(id.find('\n') == std::string::npos);
    }
    return 0;
}
