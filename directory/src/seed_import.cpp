/*
 * Builds a Catalogue from a folder of text lists and a folder of logo files. Each list is loaded
 * through ListData, and Rows reads its fields by column name, turning numeric columns into
 * integers and keeping the first parse error with its file and row. The channel and recommend
 * lists share one station reader, but only the ids of recommended stations are kept. Station types
 * come from a fixed table, and the alternative addresses file is optional. Logos are read
 * separately into a catalogue the caller supplies.
 */
#include "seed_import.h"

#include <charconv>
#include <string>
#include <system_error>

#include "alt_addresses.h"
#include "atomic_file.h"
#include "list_data.h"

namespace korvale::directory {
namespace {

// Accepts only text that is wholly one decimal integer in range. Empty text, leading spaces, a
// plus sign, trailing characters and overflow all give nullopt. Example: "12a" stops at 'a', so
// ptr is not end.
std::optional<std::int64_t> Number(std::string_view text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The fields of one list by column name, with numbers checked.
class Rows final {
  public:
    Rows(const ListData& list, std::string file) : list_(list), file_(std::move(file)) {}

    // A column the list lacks reads as empty text, and so as 0 in Integer, for every row.
    std::string Text(std::size_t row, std::string_view column) const {
        const auto index = list_.ColumnIndex(column);
        return index ? std::string(list_.Field(row, *index)) : std::string();
    }
    // An empty field reads as 0; anything else must be a number.
    bool Integer(std::size_t row, std::string_view column, std::int64_t& out) {
        const auto text = Text(row, column);
        if (text.empty()) {
            out = 0;
            return true;
        }
        auto value = Number(text);
        if (!value) {
            // Rows are counted from 1 in the message, so index 0 is reported as row 1.
            error_ = file_ + " row " + std::to_string(row + 1) + ": " + std::string(column) +
                     " is not a number";
            return false;
        }
        out = *value;
        return true;
    }
    const std::string& Error() const { return error_; }

  private:
    const ListData& list_;
    std::string file_;
    std::string error_;
};

Result<ListData> LoadList(const std::filesystem::path& folder, std::string_view name) {
    return ListData::Load(folder / name);
}

// Stops at the first row with a bad number and returns that row's error; no partial list is
// returned.
Result<std::vector<Station>> Stations(const ListData& list, const std::string& file) {
    Rows rows(list, file);
    std::vector<Station> stations;
    for (std::size_t r = 0; r < list.RowCount(); ++r) {
        Station s;
        s.name = rows.Text(r, "name");
        s.nameEn = rows.Text(r, "name_en");
        s.url = rows.Text(r, "url");
        if (!rows.Integer(r, "id", s.id) || !rows.Integer(r, "type", s.type) ||
            !rows.Integer(r, "area", s.area) || !rows.Integer(r, "type_d", s.typeD) ||
            !rows.Integer(r, "user_num", s.userNum) || !rows.Integer(r, "coderate", s.codeRate) ||
            !rows.Integer(r, "samprate", s.sampRate) || !rows.Integer(r, "dyn_area", s.dynArea))
            return Result<std::vector<Station>>::Error(rows.Error());
        stations.push_back(std::move(s));
    }
    return stations;
}

}  // namespace

Result<Catalogue> ImportListFolder(const std::filesystem::path& folder) {
    Catalogue catalogue;
    auto areas = LoadList(folder, "area_list.txt");
    if (!areas)
        return Result<Catalogue>(areas.status());
    Rows areaRows(*areas, "area_list.txt");
    for (std::size_t r = 0; r < areas->RowCount(); ++r) {
        Area a;
        a.name = areaRows.Text(r, "name");
        a.nameEn = areaRows.Text(r, "name_en");
        if (!areaRows.Integer(r, "id", a.id) || !areaRows.Integer(r, "parent", a.parent))
            return Result<Catalogue>::Error(areaRows.Error());
        catalogue.areas.push_back(std::move(a));
    }

    auto channel = LoadList(folder, "channel_list.txt");
    if (!channel)
        return Result<Catalogue>(channel.status());
    auto stations = Stations(*channel, "channel_list.txt");
    if (!stations)
        return Result<Catalogue>(stations.status());
    catalogue.stations = std::move(*stations);

    auto recommend = LoadList(folder, "recommend_list.txt");
    if (!recommend)
        return Result<Catalogue>(recommend.status());
    // Recommended rows are read as whole stations so their numbers are checked, but only their ids
    // are kept, in file order.
    auto recommended = Stations(*recommend, "recommend_list.txt");
    if (!recommended)
        return Result<Catalogue>(recommended.status());
    for (const auto& s : *recommended)
        catalogue.recommended.push_back(s.id);

    // The types are fixed here, not read from the folder.
    catalogue.types = {{1, "音乐", "Music"},    {2, "交通", "Tranffic"}, {3, "体育", "Sports"},
                       {4, "综合", "Multiple"}, {5, "经济", "Economy"},  {6, "曲艺", "quyi"},
                       {7, "新闻", "News"}};

    const auto altFile = folder / "channel_alt.txt";
    // The alternative addresses file is optional, and an id in it that is not a number is skipped
    // silently.
    if (FileExists(altFile)) {
        auto alt = LoadAltList(altFile);
        if (!alt)
            return Result<Catalogue>(alt.status());
        for (const auto& [id, urls] : alt->addresses) {
            auto number = Number(id);
            if (!number)
                continue;
            for (const auto& url : urls)
                catalogue.altUrls.emplace_back(*number, url);
        }
    }
    return catalogue;
}

Status ImportLogoFolder(const std::filesystem::path& folder, Catalogue& catalogue) {
    std::error_code error;
    // A folder that cannot be opened leaves the loop empty and is reported below through error.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        // The match is case-sensitive, so ".GIF" files are skipped.
        if (entry.path().extension() != ".gif")
            continue;
        // The name minus ".gif" must be a number: "12.gif" gives 12, and "logo.gif" is skipped.
        // "012.gif" also gives 12, and then whichever of the two the listing yields last wins.
        auto id = Number(name.substr(0, name.size() - 4));
        if (!id)
            continue;
        std::string bytes;
        // One unreadable file fails the whole import, though logos read before it stay in the
        // catalogue.
        if (!ReadWholeFile(entry.path(), bytes))
            return Status::Error("cannot read " + entry.path().string());
        // An id already present, from the caller or from an earlier file, is overwritten.
        catalogue.logos[*id] = std::move(bytes);
    }
    if (error)
        return Status::Error("cannot list " + folder.string() + ": " + error.message());
    return {};
}

}  // namespace korvale::directory
