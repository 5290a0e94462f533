#include "play_list_walk.h"

namespace korvale {

std::optional<std::string> WalkPlayList(std::span<const std::string> lines,
                                        std::string_view currentId, PlayListStep step) {
    auto line = [&lines](std::size_t index) -> std::string_view {
        return index < lines.size() ? std::string_view(lines[index]) : std::string_view();
    };
    // Every step moves one line on; past the end both lines read empty, so the
    // walk ends at most one step after the last line.
    for (std::size_t earlier = 0;; ++earlier) {
        const std::string_view first = line(earlier);
        const std::string_view second = line(earlier + 1);
        const bool stop = step == PlayListStep::Previous ? (second == currentId || second.empty())
                                                         : (first == currentId || second.empty());
        if (!stop)
            continue;
        if (second.empty())
            return std::nullopt;
        return std::string(step == PlayListStep::Previous ? first : second);
    }
}

std::optional<std::string> WalkPlayListSkipping(
    std::span<const std::string> lines, std::string_view currentId, PlayListStep step,
    const std::function<bool(std::string_view id)>& skip) {
    const auto neighbour = WalkPlayList(lines, currentId, step);
    auto answer = neighbour;
    // Each step reaches another line of the ring, so this many steps go once around it.
    for (std::size_t steps = 0; answer && skip(*answer); ++steps) {
        if (steps == lines.size())
            return neighbour;
        answer = WalkPlayList(lines, *answer, step);
        if (answer && *answer == currentId)
            return neighbour;
    }
    return answer ? answer : neighbour;
}

}  // namespace korvale
