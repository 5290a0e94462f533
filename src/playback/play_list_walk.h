#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvale {

enum class PlayListStep { Previous, Next };

// Finds the neighbour of `currentId` in the lines of the play list "tmpId.txt".
//
// A pair of neighbouring lines starts at lines 1 and 2 and moves on one line
// at a time; a line past the end reads as empty.
// - Previous stops when the later line is `currentId` or empty, and answers
//   the earlier line.
// - Next stops when the earlier line is `currentId` or the later line is
//   empty, and answers the later line.
// Stopping on an empty later line means the id is not in the list: no answer.
//
// The ring repeats its first id at the end, so the walk wraps both ways:
// previous from the first id gives the last but one, next from the last but
// one gives the first.
[[nodiscard]] std::optional<std::string> WalkPlayList(std::span<const std::string> lines,
                                                      std::string_view currentId,
                                                      PlayListStep step);

// As WalkPlayList, but walks on past the stations `skip` names, as far as
// once around the ring. When every other station is skipped, or the walk
// comes back to `currentId`, the plain neighbour is the answer: stepping on
// should still move.
[[nodiscard]] std::optional<std::string> WalkPlayListSkipping(
    std::span<const std::string> lines, std::string_view currentId, PlayListStep step,
    const std::function<bool(std::string_view id)>& skip);

}  // namespace korvale
