/*
 * Builds paths by joining strings; the folder must already end in its separator, because none is
 * added.
 */
#include "data_files.h"

namespace korvale {

std::string FileIn(const std::string& folder, std::string_view name) {
    std::string path = folder;
    path += name;
    return path;
}

std::string LogoFilePath(const std::string& dataDir, const std::string& stationId) {
    return dataDir + stationId + ".gif";
}

}  // namespace korvale
