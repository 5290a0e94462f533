/*
 * Checks the four catalogue lists against the columns each needs and moves every damaged one
 * aside, gathering one listener notice per damaged list whether or not the move worked.
 */
#include "list_repair.h"

#include <array>
#include <filesystem>

#include "damaged_files.h"
#include "data_files.h"
#include "file_messages.h"
#include "log.h"

namespace korvale {

std::vector<std::string> MoveDamagedListsAside(const std::string& dataDir) {
    struct List {
        std::string_view file;
        ListNeeds needs;
    };
    // The recommended list is checked with the same needs as the station list.
    const std::array lists{
        List{kChannelListFile, StationListNeeds()},
        List{kAreaListFile, AreaListNeeds()},
        List{kRecommendListFile, StationListNeeds()},
        List{kTypeListFile, TypeListNeeds()},
    };
    std::vector<std::string> notices;
    for (const auto& list : lists) {
        const std::filesystem::path file = FileIn(dataDir, list.file);
        const ListCheck check = CheckListFile(file, list.needs);
        // Only the Damaged shape triggers a move; any other result leaves the file where it is.
        if (check.shape != ListShape::Damaged)
            continue;
        LogWarning("Damaged list: " + check.reason);
        auto keptAs = MoveAside(file);
        // A failed move still gives a notice, so the listener hears of every damaged list.
        if (!keptAs) {
            LogError("Damaged list not moved aside: " + keptAs.message());
            notices.push_back(FileFailureText("列表文件已损坏，无法移开", file, keptAs.status()));
            continue;
        }
        LogInfo("Damaged list kept as " + keptAs->string());
        notices.push_back(ListRepairedText(file, *keptAs));
    }
    return notices;
}

}  // namespace korvale
