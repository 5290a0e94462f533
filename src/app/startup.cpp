/*
 * Prepares the data folder in a fixed order: it computes and creates the folder, removes leftover
 * temporaries, moves damaged lists aside, then seeds the catalogue. The first failing step returns
 * its status.
 */
#include "startup.h"

#include "atomic_file.h"
#include "data_folder.h"
#include "file_messages.h"
#include "list_repair.h"
#include "log.h"
#include "platform.h"
#include "seed.h"

namespace korvale {

Result<std::string> PrepareDataFolder(std::vector<std::string>& notices) {
    std::string dataDir = DataFolderFromBase(platform::DataFolderBase(), platform::PathSeparator());
    // No installer prepares the folder on Linux, so the program makes it itself.
    if (Status made = platform::EnsureFolder(dataDir); !made) {
        LogError("Data folder " + dataDir + " not created: " + made.message());
        // A full disk gets its own text, and the system error number is kept.
        if (IsNoSpace(made))
            return Status::SystemError(NoSpaceText(dataDir), made.errorNumber());
        return Status::SystemError("无法创建数据文件夹：" + dataDir, made.errorNumber());
    }
    if (const std::size_t removed = RemoveLeftoverTemporaries(dataDir); removed > 0)
        LogInfo("Removed " + std::to_string(removed) + " temporary file(s) of interrupted writes");
    // Assigns rather than appends, so anything already in notices is replaced.
    notices = MoveDamagedListsAside(dataDir);
    if (Status seeded = SeedCatalogue(dataDir); !seeded)
        return seeded;
    return dataDir;
}

Result<std::string> PrepareDataFolder() {
    std::vector<std::string> notices;
    // For callers that need no repair notices; the notices are collected and then dropped.
    return PrepareDataFolder(notices);
}

}  // namespace korvale
