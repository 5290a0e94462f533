/*
 * Turns a catalogue into the published GBK text lists, one "|"-separated row per item. Field
 * converts each text through Utf8ToGbk and strips line ends and bare separators. AppendStation
 * gives the channel and recommend lists the same station row layout. SafeFileName decides which
 * names may become files in a published folder.
 */
#include "list_texts.h"

#include <unordered_map>

#include "gbk_text.h"

namespace korvale::directory {
namespace {

// A field never holds the separator or a line end, whatever the database
// holds: a "|" would shift every later column in the client's reader.
std::string Field(std::string_view utf8) {
    std::string gbk = Utf8ToGbk(utf8);
    for (char& c : gbk) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    // GBK's second bytes may be 0x7C, so only single "|" characters go.
    std::string out;
    out.reserve(gbk.size());
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        // A byte of 0x81 or above that has a following byte is copied together with it, so a
        // second byte of 0x7C survives. A lone lead byte at the end falls through and is kept.
        if (byte >= 0x81 && i + 1 < gbk.size()) {
            out.push_back(gbk[i]);
            out.push_back(gbk[++i]);
        } else if (gbk[i] != '|') {
            out.push_back(gbk[i]);
        }
    }
    return out;
}

void AppendStation(const Station& s, std::string& out) {
    // Eleven columns: id, name, English name, type, area, url, typeD, userNum, codeRate, sampRate,
    // dynArea.
    out += std::to_string(s.id) + '|' + Field(s.name) + '|' + Field(s.nameEn) + '|' +
           std::to_string(s.type) + '|' + std::to_string(s.area) + '|' + Field(s.url) + '|' +
           std::to_string(s.typeD) + '|' + std::to_string(s.userNum) + '|' +
           std::to_string(s.codeRate) + '|' + std::to_string(s.sampRate) + '|' +
           std::to_string(s.dynArea) + '\n';
}

}  // namespace

std::string AreaRows(const Catalogue& catalogue) {
    std::string out;
    for (const auto& a : catalogue.areas) {
        out += std::to_string(a.id) + '|' + Field(a.name) + '|' + Field(a.nameEn) + '|' +
               std::to_string(a.parent) + '\n';
    }
    return out;
}

std::string ChannelRows(const Catalogue& catalogue) {
    std::string out;
    for (const auto& s : catalogue.stations)
        AppendStation(s, out);
    return out;
}

std::string RecommendRows(const Catalogue& catalogue) {
    // When two stations share an id, emplace keeps the first one.
    std::unordered_map<std::int64_t, const Station*> byId;
    for (const auto& s : catalogue.stations)
        byId.emplace(s.id, &s);
    std::string out;
    // Rows follow the recommended order; an id listed twice gives two rows.
    for (const auto id : catalogue.recommended) {
        if (auto found = byId.find(id); found != byId.end())
            AppendStation(*found->second, out);
    }
    return out;
}

std::string AltListText(const Catalogue& catalogue) {
    std::string out = "id|url\r\n";
    for (const auto& [id, url] : catalogue.altUrls)
        out += std::to_string(id) + '|' + Field(url) + '\n';
    return out;
}

bool SafeFileName(std::string_view name) {
    // The character set below excludes "/", and a leading "." is refused, so "." and ".." cannot
    // pass.
    if (name.empty() || name.size() > 200 || name.front() == '.')
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace korvale::directory
