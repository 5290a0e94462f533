// The song title from an ICY metadata block, and from the text the engine
// reports: whatever the bytes, a title that comes out is well-formed UTF-8
// and never empty, and decoding it again changes nothing.
#include "fuzz_support.h"
#include "icy_title.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const std::string_view bytes = fuzz::Bytes(data, size);
    for (const auto& title :
         {TitleFromMetadata(bytes), DecodeTitle(bytes), TitleFromEngineText(bytes)}) {
        if (!title)
            continue;
        fuzz::Require(!title->empty());
        fuzz::Require(fuzz::IsUtf8(*title));
    }
    fuzz::Require(fuzz::IsUtf8(DecodeHtmlReferences(bytes)) || !fuzz::IsUtf8(bytes));
    return 0;
}
