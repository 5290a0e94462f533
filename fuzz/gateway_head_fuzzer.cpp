// A Shoutcast server's answer head as the stream gateway reads it: whatever it
// holds, the player gets one well-formed head with no redirect and no address.
#include <algorithm>
#include <string_view>

#include "fuzz_support.h"
#include "gateway_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const auto bytes = fuzz::Bytes(data, size);
    const auto end = FindHeadEnd(bytes);
    const AnswerHead answer = SplitRawHead(end ? bytes.substr(0, end->headLength) : bytes);
    for (bool chunked : {false, true}) {
        const auto head = PlayerHead(answer, chunked);
        if (!head)
            continue;
        std::string_view rest(*head);
        fuzz::Require(rest.substr(0, 9) == "HTTP/1.0 " && rest.substr(9, 1) != "3");
        // Exactly one blank line, at the end; no header names an address.
        fuzz::Require(rest.find("\r\n\r\n") == rest.size() - 4);
        for (auto lf = rest.find('\n'); lf != std::string_view::npos;
             lf = rest.find('\n', lf + 1)) {
            std::string_view line = rest.substr(lf + 1);
            fuzz::Require(line.empty() || line.front() != '\n');
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
            std::string lower(line.substr(0, 17));
            for (char& c : lower)
                c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            fuzz::Require(lower.rfind("location", 0) != 0 &&
                          lower.rfind("content-location", 0) != 0);
        }
    }
    return 0;
}
