/*
 * Builds small sample station, area and type lists as UTF-8 text and writes them into a test
 * folder, converted to GBK by WriteGbk. WriteSampleCatalogue fills every list of a data folder in
 * one call. It cuts the recommended list from the same station text, so both files agree on their
 * first rows.
 */
#include "sample_catalogue.h"

#include "catalogue_files.h"
#include "gbk_text.h"

namespace korvale::test {

std::string StationListUtf8() {
    // The header ends in CR LF while each station row ends in LF alone, so a reader of this text
    // has to accept both line endings.
    return std::string(kStationListHeader) + "\r\n" +
           "100001|中国之声|China Voice|4|1|http://s.example/1.mp3|0|900|48|44|2001\n"
           "100002|北京交通广播|Beijing Traffic|2|2|mms://s.example/2|0|800|32|22|2002\n"
           "100003|Hit FM|Hit FM|1|2|rtsp://s.example/3|0|700|32|22|2002\n"
           "100004|维吾尔语文艺广播||6|11|http://s.example/4.mp3|0|600|0|0|2011\n"
           "100005|音乐之声|Music Radio|1|36|http://s.example/5.mp3|0|500|0|0|1002\n";
}

std::string AreaListUtf8() {
    return std::string(kAreaListHeader) + "\r\n" +
           "2001|中央|State|0\n"
           "2002|北京|Beijing|0\n"
           "2011|新疆|Xinjiang|0\n"
           "2036|国际|International|0\n"
           "1002|美国|America|2036\n"
           "1006|英国|England|2036\n";
}

std::string TypeListUtf8() {
    return "id|name|name_en\r\n1|音乐|Music\r\n2|交通|Tranffic\r\n3|体育|Sports\r\n"
           "4|综合|Multiple\r\n5|经济|Economy\r\n6|曲艺|quyi\r\n7|新闻|News\r\n";
}

void WriteGbk(const TempDir& dir, const std::string& name, std::string_view utf8) {
    dir.Write(name, Utf8ToGbk(utf8));
}

void WriteSampleCatalogue(const TempDir& dir) {
    WriteGbk(dir, std::string(kChannelListFile), StationListUtf8());
    // The recommended list: the first two stations.
    const std::string stations = StationListUtf8();
    // The first newline ends the CR LF header, and the two finds in the loop land on the ends of
    // rows 100001 and 100002. substr(0, cut + 1) therefore keeps the header and those two rows,
    // each with its LF.
    std::size_t cut = stations.find('\n');
    for (int i = 0; i < 2; ++i)
        cut = stations.find('\n', cut + 1);
    WriteGbk(dir, std::string(kRecommendListFile), stations.substr(0, cut + 1));
    WriteGbk(dir, std::string(kAreaListFile), AreaListUtf8());
    WriteGbk(dir, std::string(kTypeListFile), TypeListUtf8());
    // Written as given, without the GBK conversion the other lists get.
    dir.Write(std::string(kFavouritesFile), kFavouritesFirstWritten);
}

}  // namespace korvale::test
