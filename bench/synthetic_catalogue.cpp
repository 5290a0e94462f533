/*
 * Generates a deterministic, GBK-encoded synthetic catalogue for the benchmarks and writes it out
 * as a complete temporary data folder. Station rows are assembled in UTF-8 from small fixed tables
 * of places, cities, kinds and URL schemes, drawn by a seeded Mersenne Twister, and the whole text
 * is converted to GBK once at the end. The folder class ties the pieces together: it creates a
 * unique directory, writes the station list, a recommended list cut from its head, an area list
 * whose ids match the stations' dyn_area values, a type list and a favourites list, and deletes
 * the directory on destruction.
 */
#include "synthetic_catalogue.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

#include "catalogue_files.h"
#include "gbk_text.h"

namespace korvale::bench {
namespace {

struct Place {
    std::string_view name;
    std::string_view pinyin;
    std::string_view code;
};

constexpr std::array<Place, 24> kPlaces = {{
    {"北京", "Beijing", "bj"},        {"上海", "Shanghai", "sh"},  {"天津", "Tianjin", "tj"},
    {"湖南", "Hunan", "hn"},          {"广东", "Guangdong", "gd"}, {"浙江", "Zhejiang", "zj"},
    {"山东", "Shandong", "sd"},       {"河北", "Hebei", "hb"},     {"湖北", "Hubei", "hub"},
    {"新疆", "Xinjiang", "xj"},       {"安徽", "Anhui", "ah"},     {"江苏", "Jiangsu", "js"},
    {"江西", "Jiangxi", "jx"},        {"河南", "Henan", "ha"},     {"广西", "Guangxi", "gx"},
    {"黑龙江", "Heilongjiang", "hl"}, {"辽宁", "Liaoning", "ln"},  {"福建", "Fujian", "fj"},
    {"四川", "Sichuan", "sc"},        {"陕西", "Shaanxi", "sn"},   {"云南", "Yunnan", "yn"},
    {"重庆", "Chongqing", "cq"},      {"香港", "Hongkong", "hk"},  {"内蒙古", "Neimenggu", "nm"},
}};

// Four of the twelve entries are empty, so about a third of the names carry no city.
constexpr std::array<std::string_view, 12> kCities = {
    "", "", "", "", "长沙", "杭州", "青岛", "武汉", "苏州", "厦门", "成都", "大连"};

struct Kind {
    std::string_view name;
    std::string_view english;
    // Must match an id in the type list written by the folder constructor, which runs from 1 to 7.
    int type;  // a row of type_list.txt
};

constexpr std::array<Kind, 12> kKinds = {{
    {"交通广播", "Traffic Radio", 2},
    {"音乐广播", "Music Radio", 1},
    {"新闻综合广播", "News Radio", 7},
    {"经济广播", "Economy Radio", 5},
    {"文艺广播", "Arts Radio", 4},
    {"都市频道", "City Channel", 4},
    {"故事广播", "Story Radio", 6},
    {"体育广播", "Sports Radio", 3},
    {"戏曲广播", "Opera Radio", 6},
    {"私家车广播", "Car Radio", 2},
    {"人民广播电台", "People's Radio", 4},
    {"之声", "Voice", 7},
}};

constexpr std::array<std::string_view, 3> kSchemes = {"rtsp", "http", "mms"};

std::string Frequency(std::mt19937& random) {
    // The remainder runs 0 to 205, so tenths run 875 to 1080; for example 1013 becomes "101" + "."
    // + "3", which is "101.3".
    const int tenths = 875 + static_cast<int>(random() % 206);  // 87.5 .. 108.0 MHz
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a failed open or a short write both throw instead
    // of leaving a truncated file unnoticed.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

std::string SyntheticChannelListGbk(std::size_t rows, unsigned seed) {
    std::mt19937 random(seed);
    std::string utf8;
    utf8.reserve(rows * 112);
    utf8 += kStationListHeader;
    utf8 += "\r\n";
    // Each row subtracts 0 to 3, so for 100,000 rows the count starts at 301,000 and never falls
    // below 1,000: it never goes below zero and never rises from row to row.
    std::size_t listeners = rows * 3 + 1000;  // rows are ordered by listeners, most first
    for (std::size_t i = 0; i < rows; ++i) {
        const Place& place = kPlaces[random() % kPlaces.size()];
        const std::string_view city = kCities[random() % kCities.size()];
        const Kind& kind = kKinds[random() % kKinds.size()];
        const std::string frequency = Frequency(random);
        const std::string id = std::to_string(100001 + i);
        // The place's index plus one; the area list gives the same place id 2001 plus its index,
        // which is why dyn_area below is 2000 plus this value.
        const std::size_t area = 1 + static_cast<std::size_t>(&place - kPlaces.data());
        listeners -= random() % 4;

        std::string name = std::string(place.name) + std::string(city) + std::string(kind.name);
        if (random() % 3 == 0)
            name += "FM" + frequency;
        // Every now and then a station without an English name, as in the seed.
        std::string english;
        if (random() % 50 != 0) {
            english = std::string(place.pinyin) + " " + std::string(kind.english);
        }
        // Three chances in seven give rtsp; otherwise a second draw gives http two times in three
        // and mms one time in three, so http is the most common scheme.
        const std::string_view scheme = kSchemes[random() % 7 < 3 ? 0 : (random() % 3 ? 1 : 2)];
        const std::string url = std::string(scheme) + "://s" + std::to_string(random() % 20) +
                                ".fm.example/" + std::string(place.code) + "/" + id +
                                std::to_string(32 << (random() % 3));

        utf8 += id + "|" + name + "|" + english + "|" + std::to_string(kind.type) + "|" +
                std::to_string(area) + "|" + url + "|0|" + std::to_string(listeners) + "|" +
                std::to_string(random() % 49) + "|" + std::to_string(random() % 274) + "|" +
                std::to_string(2000 + area) + "\n";
    }
    // The text is built as UTF-8 and converted in one pass, so only the final encoding touches
    // GBK.
    return Utf8ToGbk(utf8);
}

std::string SyntheticFavouritesGbk(std::size_t count, std::size_t rows) {
    std::string text(kFavouritesFirstWritten);
    // Spreads the ids evenly: 1,000 favourites over 100,000 rows give a step of 100, so ids
    // 100001, 100101 and so on; a count of zero or one larger than rows falls back to a step of 1
    // and avoids dividing by zero.
    const std::size_t step = count == 0 ? 1 : std::max<std::size_t>(1, rows / count);
    for (std::size_t i = 0; i < count; ++i) {
        // One favourite in fifty names a station that has left the list.
        const std::size_t id = i % 50 == 49 ? 900001 + rows + i : 100001 + (i * step) % rows;
        text += std::to_string(id) + "\r\n";
    }
    return text;
}

SyntheticDataFolder::SyntheticDataFolder(std::size_t rows, std::size_t favourites) {
    std::random_device device;
    // create_directory returns false when the name already exists, so a clash simply tries another
    // random name, up to 100 times.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() / ("korvale-bench-" + std::to_string(device()));
        if (std::filesystem::create_directory(candidate))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("cannot create a temporary folder");

    const std::string stations = SyntheticChannelListGbk(rows);
    channelListBytes_ = stations.size();
    WriteFile(path_ / kChannelListFile, stations);
    // The first newline ends the header; twenty more searches move the cut to the end of the
    // twentieth station row, so the recommended list is the header plus the first 20 stations.
    std::size_t cut = stations.find('\n');
    for (int i = 0; i < 20 && cut != std::string::npos; ++i)
        cut = stations.find('\n', cut + 1);
    WriteFile(path_ / kRecommendListFile, stations.substr(0, cut + 1));

    // Ids 2001 onward follow the order of the place table, matching the dyn_area values written
    // into every station row.
    std::string areas = std::string(kAreaListHeader) + "\r\n";
    for (std::size_t i = 0; i < kPlaces.size(); ++i) {
        areas += std::to_string(2001 + i) + "|" + std::string(kPlaces[i].name) + "|" +
                 std::string(kPlaces[i].pinyin) + "|0\n";
    }
    WriteFile(path_ / kAreaListFile, Utf8ToGbk(areas));
    WriteFile(path_ / kTypeListFile,
              Utf8ToGbk("id|name|name_en\r\n1|音乐|Music\r\n2|交通|Tranffic\r\n3|体育|Sports\r\n"
                        "4|综合|Multiple\r\n5|经济|Economy\r\n6|曲艺|quyi\r\n7|新闻|News\r\n"));
    WriteFile(path_ / kFavouritesFile, SyntheticFavouritesGbk(favourites, rows));
}

SyntheticDataFolder::~SyntheticDataFolder() {
    std::error_code ignored;
    // Errors are swallowed through the error_code so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvale::bench
