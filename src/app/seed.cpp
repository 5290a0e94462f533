/*
 * Writes the starting catalogue into the data folder. Four lists come from byte arrays looked up
 * by a name and type pair; the favourites and type lists come from fixed texts. SeedCatalogue
 * walks the files in a fixed order, skips any that exist and stops at the first that cannot be
 * written; ExtractSeed writes one embedded seed on request.
 */
#include "seed.h"

#include <array>
#include <filesystem>

#include "ascii_case.h"
#include "atomic_file.h"
#include "data_files.h"
#include "file_messages.h"
#include "log.h"

namespace korvale {

namespace seed_data {
extern const std::string_view channel_list;
extern const std::string_view area_list;
extern const std::string_view recommend_list;
extern const std::string_view channel_alt;
}  // namespace seed_data

// A header row and seven id|name|name_en rows, each ending in CRLF.
const std::string_view kTypeListSeed =
    "id|name|name_en\r\n"
    "1|\xd2\xf4\xc0\xd6|Music\r\n"     // 音乐
    "2|\xbd\xbb\xcd\xa8|Tranffic\r\n"  // 交通
    "3|\xcc\xe5\xd3\xfd|Sports\r\n"    // 体育
    "4|\xd7\xdb\xba\xcf|Multiple\r\n"  // 综合
    "5|\xbe\xad\xbc\xc3|Economy\r\n"   // 经济
    "6|\xc7\xfa\xd2\xd5|quyi\r\n"      // 曲艺
    "7|\xd0\xc2\xce\xc5|News\r\n";     // 新闻

namespace {

struct EmbeddedSeed {
    std::string_view type;
    std::string_view name;
    const std::string_view* bytes;
};

// Holds the addresses of the extern views, which are constant expressions where their values are
// not.
constexpr std::array kSeeds{
    EmbeddedSeed{"CHANNEL_LIST", "C", &seed_data::channel_list},
    EmbeddedSeed{"AREA_LIST", "B", &seed_data::area_list},
    EmbeddedSeed{"RECOMMEND_LIST", "A", &seed_data::recommend_list},
    EmbeddedSeed{"CHANNEL_ALT", "D", &seed_data::channel_alt},
};

}  // namespace

namespace {

// Both parts must match, ignoring ASCII case: ("c", "channel_list") finds the station list, while
// ("C", "AREA_LIST") finds nothing and gives null.
const std::string_view* EmbeddedBytes(std::string_view name, std::string_view type) {
    for (const auto& seed : kSeeds) {
        if (EqualIgnoringAsciiCase(seed.name, name) && EqualIgnoringAsciiCase(seed.type, type))
            return seed.bytes;
    }
    return nullptr;
}

}  // namespace

bool ExtractSeed(std::string_view name, std::string_view type, const std::string& path) {
    const std::string_view* bytes = EmbeddedBytes(name, type);
    // An unknown pair gives false and leaves `path` untouched.
    return bytes && WriteFileAtomically(path, *bytes).ok();
}

Status SeedCatalogue(const std::string& dataDir) {
    // Writes with WriteFileAtomically; the other overload takes the writer as a parameter.
    return SeedCatalogue(dataDir, WriteFileAtomically);
}

Status SeedCatalogue(const std::string& dataDir, const FileWriter& writeWhole) {
    struct Step {
        std::string_view file;
        std::string_view resourceName;  // empty for a fixed text
        std::string_view resourceType;
        std::string_view fixedText;
    };
    const std::array steps{
        Step{kChannelListFile, "C", "CHANNEL_LIST", {}},
        Step{kAreaListFile, "B", "AREA_LIST", {}},
        Step{kFavouritesFile, {}, {}, kFavouritesSeed},
        Step{kRecommendListFile, "A", "RECOMMEND_LIST", {}},
        Step{kTypeListFile, {}, {}, kTypeListSeed},
        Step{kAltListFile, "D", "CHANNEL_ALT", {}},
    };
    for (const auto& step : steps) {
        const std::string path = FileIn(dataDir, step.file);
        // An existing file, damaged or not, is kept as it is.
        if (FileExists(path))
            continue;
        // Each name and type pair in these steps has an entry in kSeeds, so the pointer is never
        // null when read.
        const std::string_view* bytes = step.resourceName.empty()
                                            ? &step.fixedText
                                            : EmbeddedBytes(step.resourceName, step.resourceType);
        // A list left out here would only fail later with a misleading
        // error, so every list that cannot be written stops the seeding.
        if (Status written = writeWhole(path, *bytes); !written) {
            LogError("Seed list " + path + " not written: " + written.message());
            // The listener's text replaces the writer's message, while the system error number is
            // carried over.
            return Status::SystemError(FileFailureText("无法写入数据文件", path, written),
                                       written.errorNumber());
        }
    }
    // Success, also when every file already existed.
    return {};
}

}  // namespace korvale
