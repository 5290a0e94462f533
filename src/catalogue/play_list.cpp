/*
 * Builds, writes and reads the play list ring, the order in which stations follow the started one,
 * stored as GBK lines each ending in CR LF.
 */
#include "play_list.h"

#include "atomic_file.h"
#include "catalogue_files.h"
#include "catalogue_table.h"
#include "gbk_text.h"
#include "text_lines.h"

namespace korvale {

std::vector<std::string> BuildPlayListRing(std::span<const std::string_view> ids,
                                           std::size_t startedIndex) {
    std::vector<std::string> ring;
    if (startedIndex >= ids.size())
        return ring;
    ring.reserve(ids.size() + 1);
    ring.emplace_back(ids[startedIndex]);
    for (std::size_t step = 1; step < ids.size(); ++step) {
        // The modulo wraps around: for ids A, 0, B, C started at index 2, the ring is B, C, A, B,
        // with the placeholder skipped.
        const std::string_view id = ids[(startedIndex + step) % ids.size()];
        if (id != kFavouritesPlaceholderId)
            ring.emplace_back(id);
    }
    // Repeating the first id marks where the ring closes; the reserve above leaves room for it.
    ring.push_back(ring.front());
    return ring;
}

std::vector<std::string> BuildPlayListRing(const CatalogueTable& table, std::size_t startedIndex,
                                           std::size_t idColumn) {
    // These views point into the table, which must stay unchanged until the ring, which holds its
    // own strings, is built.
    std::vector<std::string_view> ids;
    ids.reserve(table.RowCount());
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        ids.push_back(table.FieldAt(row, idColumn));
    }
    return BuildPlayListRing(ids, startedIndex);
}

std::string PlayListText(std::span<const std::string> ring) {
    std::string text;
    for (const auto& id : ring) {
        text += Utf8ToGbk(id);
        text += "\r\n";
    }
    return text;
}

Status WritePlayList(const std::filesystem::path& file, std::span<const std::string> ring) {
    return WriteFileAtomically(file, PlayListText(ring));
}

Result<std::vector<std::string>> ReadPlayList(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
        return Result<std::vector<std::string>>::Error("cannot read " + file.string());
    }
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(bytes))
        lines.push_back(GbkToUtf8(line));
    return lines;
}

}  // namespace korvale
