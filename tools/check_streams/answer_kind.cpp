/*
 * Reduces a Content-Type header to its bare media type, then uses that type and the body's first
 * bytes to sort an answer into audio, playlist, page or other.
 */
#include "answer_kind.h"

#include <algorithm>
#include <array>

#include "ascii_case.h"
#include "html_text.h"

namespace korvale {

std::string MediaType(std::string_view contentType) {
    // Parameters are cut first, then blanks trimmed and letters lowered: " Audio/MPEG ; x" gives
    // "audio/mpeg".
    contentType = contentType.substr(0, contentType.find(';'));
    const auto first = contentType.find_first_not_of(" \t");
    // An all-blank type gives an empty string, which matches no known type.
    if (first == std::string_view::npos)
        return {};
    const auto last = contentType.find_last_not_of(" \t");
    std::string type(contentType.substr(first, last - first + 1));
    std::ranges::transform(type, type.begin(), AsciiLower);
    return type;
}

AnswerKind ClassifyAnswer(std::string_view contentType, std::string_view firstBytes) {
    static constexpr std::array<std::string_view, 4> kPlaylistTypes{
        "application/vnd.apple.mpegurl", "application/x-mpegurl", "audio/mpegurl",
        "audio/x-mpegurl"};
    const std::string type = MediaType(contentType);
    // A server that answers every path with its front page often claims the
    // type of the file asked for.
    if (type == "text/html" || type == "application/xhtml+xml" || ContainsHtmlTags(firstBytes))
        return AnswerKind::Html;
    if (std::ranges::find(kPlaylistTypes, type) != kPlaylistTypes.end())
        return AnswerKind::Playlist;
    // An octet-stream counts as audio only when body bytes arrived.
    if (type.starts_with("audio/") || type == "application/ogg" ||
        (type == "application/octet-stream" && !firstBytes.empty())) {
        return AnswerKind::Audio;
    }
    return AnswerKind::Other;
}

}  // namespace korvale
