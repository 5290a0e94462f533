// The directory server's answers: the account, the list locations, the
// installer offer, a downloaded list, a downloaded alternative list.
#include "alt_addresses.h"
#include "answer_parsers.h"
#include "fuzz_support.h"
#include "html_text.h"
#include "list_refresh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const auto answer = fuzz::Bytes(data, size);
    static_cast<void>(ParseAccount(answer));
    static_cast<void>(ParseListLocations(answer));
    static_cast<void>(FindInstallerLocation(answer));
    static_cast<void>(ContainsHtmlTags(answer));
    static_cast<void>(RowsHaveColumns(answer, 3));
    static_cast<void>(ListFileText("id|name|url", answer));
    static_cast<void>(CheckDownloadedAltList(answer));
    return 0;
}
