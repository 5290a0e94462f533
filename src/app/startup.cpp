#include "startup.h"

#include "data_folder.h"
#include "platform.h"
#include "seed.h"

namespace korvale {

Result<std::string> PrepareDataFolder() {
    std::string dataDir = DataFolderFromBase(platform::DataFolderBase(), platform::PathSeparator());
    // No installer prepares the folder on Linux, so the program makes it itself.
    if (Status made = platform::EnsureFolder(dataDir); !made) {
        return Status::Error("Korvale cannot create its data folder " + dataDir + ": " +
                             made.message());
    }
    if (Status seeded = SeedCatalogue(dataDir); !seeded) {
        return Status::Error("Korvale cannot write its catalogue in " + dataDir + ": " +
                             seeded.message());
    }
    return dataDir;
}

}  // namespace korvale
