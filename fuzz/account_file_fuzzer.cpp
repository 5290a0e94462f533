// The account file as found in the data folder.
#include "account_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const auto path = fuzz::WriteScratchFile(fuzz::Bytes(data, size));
    static_cast<void>(ReadAccountFile(path.string()));
    return 0;
}
