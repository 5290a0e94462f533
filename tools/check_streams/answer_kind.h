#pragma once

#include <string>
#include <string_view>

namespace korvale {

// What the first bytes of an answer with a success status are.
enum class AnswerKind {
    Audio,     // audio/*, application/ogg, or application/octet-stream with data
    Playlist,  // an HLS playlist: the player fetches its segments, so it counts as working
    Html,      // a page, whatever the content type claims
    Other,     // anything else (text/plain, an image, no content type)
};

// `contentType` as the server sent it (parameters and letter case do not
// matter); `firstBytes` the start of the body, not empty.
[[nodiscard]] AnswerKind ClassifyAnswer(std::string_view contentType, std::string_view firstBytes);

[[nodiscard]] inline bool IsWorking(AnswerKind kind) {
    return kind == AnswerKind::Audio || kind == AnswerKind::Playlist;
}

// The media type alone, lower case: "Audio/MPEG; charset=x" gives "audio/mpeg".
[[nodiscard]] std::string MediaType(std::string_view contentType);

}  // namespace korvale
