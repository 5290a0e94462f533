// Checks the seed lists committed under resources/seed: the program copies them byte for byte
// into a new data folder, so their layout is what every reader of the catalogue sees first.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <iconv.h>

namespace korvale {
namespace {

// The header line each seed file must start with, byte for byte; its bar-separated fields match
// the column counts below.
constexpr std::string_view kStationHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area";
constexpr std::string_view kAreaHeader = "id|name|name_en|parent";
constexpr std::string_view kAltHeader = "id|url";
// Fields per row, counted on the raw bytes; ReadRows also pads or cuts each row to this count.
constexpr std::size_t kStationColumns = 11;
constexpr std::size_t kAreaColumns = 4;
constexpr std::size_t kAltColumns = 2;
// recommend_list.txt holds exactly this many rows, the first ones of channel_list.txt.
constexpr std::size_t kRecommended = 20;

// Indexes into a station row, in the order of the header's columns.
enum StationColumn {
    kId,
    kName,
    kNameEn,
    kType,
    kArea,
    kUrl,
    kTypeD,
    kUserNum,
    kCoderate,
    kSamprate,
    kDynArea
};
enum AreaColumn { kAreaId, kAreaName, kAreaNameEn, kParent };
enum AltColumn { kAltId, kAltUrl };

// Compared exactly with the text before "://", so a scheme's letter case counts.
const std::set<std::string> kStreamSchemes = {"http", "https", "mms", "mmsh",
                                              "mmst", "rtsp",  "rtmp"};

// Reads the file in binary mode so that CRLF and LF reach the tests unchanged; a file that cannot
// be opened gives an empty string.
std::string ReadSeed(const std::string& name) {
    std::ifstream in(std::string(KORVALE_SOURCE_DIR "/resources/seed/") + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Closes the iconv descriptor on every return from GbkToUtf8.
struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// The text as UTF-8, or nothing when the bytes are not GBK.
std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    Iconv cd(iconv_open("UTF-8", "GBK"));
    // iconv_open reports failure as (iconv_t)-1, not as null, hence the cast comparison.
    if (cd.get() == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in(gbk);
    // A two-byte GBK character becomes at most three UTF-8 bytes and an ASCII byte stays one byte,
    // so twice the input plus a margin is enough: 10 bytes in get a 24-byte buffer.
    std::string out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // A conversion error, or input left unconverted such as a cut-off two-byte character at the
    // end, counts as not GBK.
    if (iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
        return std::nullopt;
    }
    // Keeps only the bytes written: the buffer's size minus the room left.
    out.resize(out.size() - outLeft);
    return out;
}

// Splits at every separator and keeps empty fields: "a||b" gives three parts, "a|" gives "a" and
// "", and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// The data rows of a list file, decoded to UTF-8 and cut into fields. Every row is given the
// file's number of columns so that the tests can index it; the raw layout (line ends, bars,
// columns) is checked on the bytes by the layout tests.
using Rows = std::vector<std::vector<std::string>>;

// Text that fails to decode becomes empty, and a text without CRLF yields no rows. The header is
// skipped by its CRLF, and the data rows are cut at LF.
Rows ReadRows(const std::string& name, std::size_t columns) {
    Rows rows;
    const auto text = GbkToUtf8(ReadSeed(name)).value_or("");
    const auto headerEnd = text.find("\r\n");
    if (headerEnd == std::string::npos)
        return rows;
    for (auto& line : Split(std::string_view(text).substr(headerEnd + 2), '\n')) {
        // Skips the empty piece after the final LF, as well as any blank line.
        if (line.empty())
            continue;
        rows.push_back(Split(line, '|'));
        // Pads short rows with empty fields and drops extra ones, so that indexing by column stays
        // in range.
        rows.back().resize(columns);
    }
    return rows;
}

// Each list is read and parsed once, on first use, and then shared by every test that asks for it.
const Rows& Stations() {
    static const Rows rows = ReadRows("channel_list.txt", kStationColumns);
    return rows;
}

const Rows& Areas() {
    static const Rows rows = ReadRows("area_list.txt", kAreaColumns);
    return rows;
}

const Rows& AltRows() {
    static const Rows rows = ReadRows("channel_alt.txt", kAltColumns);
    return rows;
}

// Digits only, one to nine of them, so that std::stoi and std::stol cannot overflow, since
// 999999999 fits a 32-bit int.
bool IsNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

struct ListFile {
    const char* name;
    std::string_view header;
    std::size_t columns;
};

// recommend_list.txt shares the station header and column count.
const ListFile kListFiles[] = {{"channel_list.txt", kStationHeader, kStationColumns},
                               {"recommend_list.txt", kStationHeader, kStationColumns},
                               {"area_list.txt", kAreaHeader, kAreaColumns},
                               {"channel_alt.txt", kAltHeader, kAltColumns}};

TEST(SeedLists, DecodeAsGbk) {
    for (const auto& file : kListFiles) {
        const auto bytes = ReadSeed(file.name);
        // An empty file would decode trivially, so it fails first.
        ASSERT_FALSE(bytes.empty()) << file.name;
        EXPECT_TRUE(GbkToUtf8(bytes).has_value()) << file.name;
    }
}

TEST(SeedLists, HaveTheHeaderWithCrLfThenRowsEndingInLfAlone) {
    for (const auto& file : kListFiles) {
        SCOPED_TRACE(file.name);
        const auto bytes = ReadSeed(file.name);
        const auto headerLine = std::string(file.header) + "\r\n";
        // ASSERT ends the whole test at the first file without its header, because the body offset
        // below depends on that header.
        ASSERT_TRUE(bytes.starts_with(headerLine));
        const std::string_view body = std::string_view(bytes).substr(headerLine.size());
        ASSERT_FALSE(body.empty());
        EXPECT_TRUE(body.ends_with('\n'));
        EXPECT_EQ(body.find('\r'), std::string_view::npos);
        auto lines = Split(body, '\n');
        // The body ends in LF, so the piece after the last LF is empty and is not a row.
        lines.pop_back();  // after the last LF
        for (const auto& line : lines) {
            // Counted on the raw bytes: a GBK character must not hide a bar either.
            EXPECT_EQ(Split(line, '|').size(), file.columns) << line;
        }
    }
}

TEST(SeedStations, HaveUniqueSixDigitIdsFromTheFirstId) {
    const auto& rows = Stations();
    ASSERT_GT(rows.size(), kRecommended);
    EXPECT_EQ(rows.front()[kId], "100001");
    std::set<std::string> seen;
    for (const auto& row : rows) {
        // Comparing strings works here because the id has exactly six digits, and six-digit
        // strings order like their numbers.
        EXPECT_TRUE(IsNumber(row[kId]) && row[kId].size() == 6 && row[kId] >= "100001") << row[kId];
        EXPECT_TRUE(seen.insert(row[kId]).second) << "twice: " << row[kId];
    }
}

TEST(SeedStations, AreOrderedByListenersLargestFirst) {
    // Starting at the largest long lets the first row pass; equal listener counts may sit side by
    // side.
    long previous = std::numeric_limits<long>::max();
    for (const auto& row : Stations()) {
        ASSERT_TRUE(IsNumber(row[kUserNum])) << row[kId];
        const long listeners = std::stol(row[kUserNum]);
        EXPECT_LE(listeners, previous) << row[kId];
        previous = listeners;
    }
}

TEST(SeedStations, HaveNamesTypesAndWholeNumbers) {
    for (const auto& row : Stations()) {
        SCOPED_TRACE(row[kId]);
        EXPECT_FALSE(row[kName].empty());
        // ASSERT stops the case before std::stoi could throw on a non-number.
        ASSERT_TRUE(IsNumber(row[kType]));
        EXPECT_GE(std::stoi(row[kType]), 1);
        EXPECT_LE(std::stoi(row[kType]), 7);
        EXPECT_EQ(row[kTypeD], "0");
        EXPECT_TRUE(IsNumber(row[kCoderate]));
        EXPECT_TRUE(IsNumber(row[kSamprate]));
    }
}

TEST(SeedStations, KeepEverythingButTheNameInAscii) {
    // Rows are decoded to UTF-8, so a byte of 0x80 or above in these columns means a non-ASCII
    // character; only the name may hold one.
    const StationColumn asciiColumns[] = {kId,    kNameEn,  kType,     kArea,     kUrl,
                                          kTypeD, kUserNum, kCoderate, kSamprate, kDynArea};
    for (const auto& row : Stations()) {
        for (const auto column : asciiColumns) {
            for (const unsigned char c : row[column]) {
                EXPECT_LT(c, 0x80) << row[kId] << " column " << column;
            }
        }
    }
}

TEST(SeedStations, SitInAnAreaOfTheAreaListUnderItsTopLevelArea) {
    std::map<std::string, std::string> parentOf;
    // A parent of "0" marks a top-level area.
    for (const auto& area : Areas())
        parentOf[area[kAreaId]] = area[kParent];
    for (const auto& row : Stations()) {
        SCOPED_TRACE(row[kId]);
        const auto parent = parentOf.find(row[kDynArea]);
        ASSERT_NE(parent, parentOf.end()) << "dyn_area " << row[kDynArea];
        // A station whose dyn_area is top level is its own top; otherwise the parent is. The area
        // column is that top id minus 2000: dyn_area 1002 under 2036 needs area 36, and dyn_area
        // 2005 needs area 5.
        const auto& topLevel = parent->second == "0" ? row[kDynArea] : parent->second;
        ASSERT_TRUE(IsNumber(row[kArea]));
        EXPECT_EQ(std::stoi(row[kArea]), std::stoi(topLevel) - 2000);
    }
}

void ExpectStreamAddress(const std::string& id, const std::string& url) {
    const auto end = url.find("://");
    ASSERT_NE(end, std::string::npos) << id << " " << url;
    EXPECT_TRUE(kStreamSchemes.contains(url.substr(0, end))) << id << " " << url;
    EXPECT_GT(url.size(), end + 3) << id;
    EXPECT_EQ(url.find(' '), std::string::npos) << id;
}

TEST(SeedStations, UseOnlyStreamSchemes) {
    for (const auto& row : Stations())
        ExpectStreamAddress(row[kId], row[kUrl]);
}

TEST(SeedAltAddresses, BelongToStationsOfTheListInTheListsOrder) {
    std::map<std::string, std::size_t> position;
    for (const auto& row : Stations())
        position.emplace(row[kId], position.size());
    std::size_t previous = 0;
    std::set<std::string> withAlternatives;
    for (const auto& row : AltRows()) {
        const auto station = position.find(row[kAltId]);
        ASSERT_NE(station, position.end()) << "no station " << row[kAltId];
        // Alternatives may repeat a station but must not go back to an earlier one in
        // channel_list.txt order.
        EXPECT_GE(station->second, previous) << row[kAltId];
        previous = station->second;
        withAlternatives.insert(row[kAltId]);
    }
    // The candidate list gives further addresses for about 400 of the stations kept.
    EXPECT_GT(withAlternatives.size(), 300u);
}

TEST(SeedAltAddresses, AreStreamAddressesOtherThanTheStationsOwnAndNeverRepeated) {
    std::map<std::string, std::string> ownUrl;
    for (const auto& row : Stations())
        ownUrl[row[kId]] = row[kUrl];
    std::set<std::string> seen;
    for (const auto& row : AltRows()) {
        SCOPED_TRACE(row[kAltId]);
        ExpectStreamAddress(row[kAltId], row[kAltUrl]);
        // The station's own URL must not appear as an alternative, and no alternative URL may
        // appear twice in the file.
        EXPECT_NE(row[kAltUrl], ownUrl[row[kAltId]]);
        EXPECT_TRUE(seen.insert(row[kAltUrl]).second) << "twice: " << row[kAltUrl];
    }
}

TEST(SeedRecommended, IsTheHeaderAndTheFirstTwentyStationsByteForByte) {
    const auto all = ReadSeed("channel_list.txt");
    // Steps past the header's CRLF and then past twenty LFs, so end lands one byte after the
    // twentieth row and the substring is the header plus those rows.
    std::size_t end = all.find("\r\n") + 2;
    for (std::size_t row = 0; row < kRecommended; ++row) {
        end = all.find('\n', end);
        ASSERT_NE(end, std::string::npos);
        ++end;
    }
    EXPECT_EQ(ReadSeed("recommend_list.txt"), all.substr(0, end));
}

struct AreaRow {
    const char* id;
    const char* name;
    const char* parent;
};

// Expected area rows in file order: 36 top-level areas with parent "0", then thirteen countries
// under 2036.
const AreaRow kAreaTree[] = {
    {"2001", "中央", "0"},    {"2002", "北京", "0"},        {"2003", "上海", "0"},
    {"2004", "天津", "0"},    {"2005", "湖南", "0"},        {"2006", "广东", "0"},
    {"2007", "浙江", "0"},    {"2008", "山东", "0"},        {"2009", "河北", "0"},
    {"2010", "湖北", "0"},    {"2011", "新疆", "0"},        {"2012", "安徽", "0"},
    {"2013", "江苏", "0"},    {"2014", "江西", "0"},        {"2015", "山西", "0"},
    {"2016", "河南", "0"},    {"2017", "广西", "0"},        {"2018", "黑龙江", "0"},
    {"2019", "辽宁", "0"},    {"2020", "福建", "0"},        {"2021", "甘肃", "0"},
    {"2022", "贵州", "0"},    {"2023", "四川", "0"},        {"2024", "青海", "0"},
    {"2025", "陕西", "0"},    {"2026", "吉林", "0"},        {"2027", "宁夏", "0"},
    {"2028", "海南", "0"},    {"2029", "西藏", "0"},        {"2030", "内蒙古", "0"},
    {"2031", "云南", "0"},    {"2032", "重庆", "0"},        {"2033", "台湾", "0"},
    {"2034", "香港", "0"},    {"2035", "澳门", "0"},        {"2036", "国际", "0"},
    {"1002", "美国", "2036"}, {"1003", "澳大利亚", "2036"}, {"1004", "加拿大", "2036"},
    {"1006", "英国", "2036"}, {"1007", "法国", "2036"},     {"1008", "德国", "2036"},
    {"1011", "印度", "2036"}, {"1012", "印尼", "2036"},     {"1013", "日本", "2036"},
    {"1014", "韩国", "2036"}, {"1016", "俄国", "2036"},     {"1017", "新加坡", "2036"},
    {"1018", "南非", "2036"},
};

TEST(SeedAreas, ListTheTopLevelAreasThenTheCountriesInOrder) {
    const auto& rows = Areas();
    // The counts must match first so that indexing kAreaTree in the loop stays in range.
    ASSERT_EQ(rows.size(), std::size(kAreaTree));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(kAreaTree[i].id);
        EXPECT_EQ(rows[i][kAreaId], kAreaTree[i].id);
        EXPECT_EQ(rows[i][kAreaName], kAreaTree[i].name);
        EXPECT_EQ(rows[i][kParent], kAreaTree[i].parent);
        EXPECT_FALSE(rows[i][kAreaNameEn].empty());
    }
}

TEST(SeedAreas, CarryTheirEnglishNames) {
    // 2015 and 2025 both carry "Shanxi", so two areas may share an English name.
    const std::map<std::string, std::string> expected = {
        {"2001", "State"},   {"2002", "Beijing"},      {"2015", "Shanxi"},
        {"2025", "Shanxi"},  {"2034", "Hongkong"},     {"2036", "International"},
        {"1002", "America"}, {"1018", "South Africa"},
    };
    std::map<std::string, std::string> actual;
    for (const auto& row : Areas())
        actual[row[kAreaId]] = row[kAreaNameEn];
    // actual[id] gives an empty name for an id missing from the file, which then fails the
    // comparison.
    for (const auto& [id, nameEn] : expected)
        EXPECT_EQ(actual[id], nameEn) << id;
}

}  // namespace
}  // namespace korvale
