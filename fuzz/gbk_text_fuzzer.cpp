// GBK to UTF-8 and back: never a crash, always well-formed UTF-8.
#include "fuzz_support.h"
#include "gbk_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const auto bytes = fuzz::Bytes(data, size);
    const std::string utf8 = GbkToUtf8(bytes);
    fuzz::Require(fuzz::IsUtf8(utf8));
    // What came from GBK goes back to GBK and reads the same again.
    fuzz::Require(GbkToUtf8(Utf8ToGbk(utf8)) == utf8 ||
                  utf8.find("\xEF\xBF\xBD") != std::string::npos);
    static_cast<void>(Utf8ToGbk(bytes));
    return 0;
}
