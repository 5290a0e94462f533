#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// A server's answer head: "HTTP/1.1 200 OK" or "ICY 200 OK", then its headers.
struct AnswerHead {
    std::string statusLine;
    std::vector<std::string> headers;
};

// Headers that describe one hop, not the request or the answer.
[[nodiscard]] bool IsHopHeader(std::string_view line);

// Takes apart a head the gateway read itself (a Shoutcast answer), without its
// blank line. Lines end at LF with or without CR before it: the player reads
// them that way, so a bare LF cannot hide a header from this check.
[[nodiscard]] AnswerHead SplitRawHead(std::string_view head);

// Where a raw head ends: the length of the head without its blank line, and
// where the body begins. nullopt until the blank line has come.
struct HeadEnd {
    std::size_t headLength = 0;
    std::size_t bodyStart = 0;
};
[[nodiscard]] std::optional<HeadEnd> FindHeadEnd(std::string_view bytes);

// The head the player gets for `answer`, as HTTP/1.0 with the connection
// closed: nullopt for a redirect (the gateway follows those itself or refuses
// them). Location headers never reach the player, so it learns no address to
// go to by itself; the length stays only when the body is not chunked.
[[nodiscard]] std::optional<std::string> PlayerHead(const AnswerHead& answer, bool chunked);

}  // namespace korvale
