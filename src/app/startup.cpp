#include "startup.h"

#include "data_folder.h"
#include "platform.h"
#include "seed.h"

namespace korvale {

StartupResult PrepareDataFolder() {
    StartupResult result;
    result.dataDir = DataFolderFromBase(platform::DataFolderBase(), platform::PathSeparator());
    // No installer prepares the folder on Linux, so the program makes it itself.
    if (auto error = platform::EnsureFolder(result.dataDir); !error.empty()) {
        result.error = "Korvale cannot create its data folder " + result.dataDir + ": " + error;
        return result;
    }
    if (auto error = SeedCatalogue(result.dataDir); !error.empty())
        result.error = "Korvale cannot write its catalogue in " + result.dataDir + ": " + error;
    return result;
}

}  // namespace korvale
