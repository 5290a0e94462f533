/*
 * Checks UTF-8 for well-formedness, converts bytes from a named charset to UTF-8 with nothing
 * replaced, scores how common the Chinese characters of a UTF-8 text are, and finds characters a
 * title would not show. Conversions go through the Iconv wrapper, whose descriptor is reset before
 * each Convert, so one converter serves many calls. NextCodePoint decodes one character at a time
 * for the scans. The two first-level tests judge the bytes Convert returns.
 */
#include "title_charsets.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <iconv.h>

namespace korvale {
namespace {

// One iconv descriptor, closed with its owner; never shared between threads.
class Iconv final {
  public:
    // iconv_open returns (iconv_t)-1 on an unknown charset name; Valid() tests for that, and then
    // the destructor closes nothing and Convert gives none.
    Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    ~Iconv() {
        if (Valid())
            ::iconv_close(cd_);
    }
    [[nodiscard]] bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // All of `in` converted, or none when a sequence is refused or cut short.
    [[nodiscard]] std::optional<std::string> Convert(std::string_view in) {
        if (!Valid())
            return std::nullopt;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        // Four output bytes per input byte plus 16: 10 input bytes get 56. Output that needs more
        // makes iconv fail, and the whole result is none.
        std::string out(in.size() * 4 + 16, '\0');
        // iconv's signature takes a non-const char**; it moves the pointer forward and does not
        // write the input.
        char* source = const_cast<char*>(in.data());
        std::size_t sourceLeft = in.size();
        char* target = out.data();
        std::size_t targetLeft = out.size();
        // An invalid sequence and one cut off at the end both make iconv return -1, so no partial
        // text comes back.
        if (::iconv(cd_, &source, &sourceLeft, &target, &targetLeft) ==
            static_cast<std::size_t>(-1))
            return std::nullopt;
        // The flush call writes any shift sequence a stateful target needs to return to its
        // initial state.
        if (::iconv(cd_, nullptr, nullptr, &target, &targetLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        // targetLeft is the unused room: 56 bytes with 50 left keeps 6.
        out.resize(out.size() - targetLeft);
        return out;
    }

  private:
    iconv_t cd_;
};

// The most frequent Chinese characters, simplified and traditional, roughly
// in order of use: a title in the right charset is full of them, the same
// bytes read in the wrong one hardly ever.
constexpr std::string_view kFrequentCharacters =
    "的一是不了人我在有他这這中大来來上国國个個到说說们們为為子和"
    "你地出道也时時年得就那要下以生会會自着去之过過家学學对對可她"
    "里裡后後小心多天而能好都然没沒日于起还還发發成事只作当當想看"
    "文无無开開手十用主行方又如前所本见見经經头頭面公同三已老从從"
    "动動两兩长長知民样樣现現分将將外但身些与與高意进進把法此实實"
    "回二理美点點月明其种種声聲全工己话話儿兒者向情部正名定女问問"
    "力机機给給等几幾很业業最间間新什打便位因重被走电電四第门門相"
    "次东東政海口使教西再平真听聽世气氣信北少关關并内加化由却代军"
    "軍产產入先山五太水万萬市眼体體别別处處总總才场場师師书書比住"
    "员員九笑性通目华華报報立马馬命张張活难難神数數件安表原车車白"
    "应應路期叫死常提感金何更反合放做系计計或司利受光王果亲親界及"
    "今京务務制解各任至清物台象记記边邊共风風战戰干幹接它许許八特"
    "觉覺望直服毛林题題建南度统統色字请請交爱愛让讓认認算论論百吃"
    "义義科怎元社术術结結六功指思非流每青管夫连連远遠资資队隊跟带"
    "帶花快条條院变變联聯言权權往展该該领領传傳近留红紅治决決周保"
    "达達办辦运運武半候七必城父强強步完革深区區即求品士转轉量空甚"
    "众眾技轻輕程告江语語英基派满滿式李息写寫呢识識极令黄黃德收脸"
    "臉钱錢党黨倒未持取设設始版双雙历歷越史商千片容研像找友孩站广"
    "廣改议議形委早房音火际際则則首单單据导導影失拿网網香似斯专專"
    "石若兵弟谁誰校读讀志飞飛观觀争爭究包组組造落视視济濟喜离離虽"
    "雖坏壞兴興切拉尽盡值歌曲唱雨梦夢夜春秋冬夏雪云雲星泪淚哭恋戀"
    "忘待永忆憶念孤寂寞幸福乐樂伤傷痛温柔爸妈媽么麼吗嗎图圖辑輯龙"
    "龍凤鳳鸟鳥宝寶贝貝谢謝闻聞岁歲晚河";

// The code point at `i` of valid UTF-8, and how many bytes it takes.
char32_t NextCodePoint(std::string_view utf8, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // Any lead byte below 0xE0 that is not ASCII counts as two bytes, and any from 0xF0 up as
    // four; callers pass only valid UTF-8 or accept an approximate value.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off at the end is shortened so no byte past the view is read.
    length = std::min(length, utf8.size() - i);
    // The lead keeps 5, 4 or 3 bits for lengths 2, 3 and 4. E4 B8 80 gives 4, then 0x138, then
    // 0x4E00.
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    return code;
}

// Two bytes with lead 0xB0 to 0xD7 and trail from 0xA1; row 0xD7 ends at trail 0xF9.
bool InGb2312FirstLevel(const std::string& encoded) {
    if (encoded.size() != 2)
        return false;
    const auto lead = static_cast<unsigned char>(encoded[0]);
    const auto trail = static_cast<unsigned char>(encoded[1]);
    return lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1 && (lead < 0xD7 || trail <= 0xF9);
}

// Lead and trail are joined into one number, so A4 40 becomes 0xA440 and the range is a single
// comparison.
bool InBig5FirstLevel(const std::string& encoded) {
    if (encoded.size() != 2)
        return false;
    const unsigned code =
        (static_cast<unsigned char>(encoded[0]) << 8) | static_cast<unsigned char>(encoded[1]);
    return code >= 0xA440 && code <= 0xC67E;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t minimum = 0;
        // Leads 0xC0, 0xC1 and 0xF5 up are refused before decoding; they could only start overlong
        // or out-of-range forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        std::size_t at = i;
        const char32_t code = NextCodePoint(bytes, at);
        // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i = at;
    }
    return true;
}

std::optional<std::string> StrictToUtf8(std::string_view bytes, const char* charset) {
    Iconv converter("UTF-8", charset);
    return converter.Convert(bytes);
}

// Each non-ASCII character earns up to six points: four from the frequent list, one from GB2312's
// first level and one from Big5's. ASCII adds nothing.
int CommonCjkCount(std::string_view utf8) {
    // Both converters are opened once per call and reused for every character.
    Iconv toGb("GB2312", "UTF-8");
    Iconv toBig5("BIG5", "UTF-8");
    int count = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        if (NextCodePoint(utf8, i) < 0x80)
            continue;
        const std::string_view character = utf8.substr(start, i - start);
        if (kFrequentCharacters.find(character) != std::string_view::npos)
            count += 4;
        if (const auto gb = toGb.Convert(character); gb && InGb2312FirstLevel(*gb))
            ++count;
        if (const auto big5 = toBig5.Convert(character); big5 && InBig5FirstLevel(*big5))
            ++count;
    }
    return count;
}

bool HasUnshownCharacter(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t code = NextCodePoint(utf8, i);
        // Tab, newline, DEL and the C1 controls all count as unshown.
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        // From 0xF0000 up covers the two supplementary private-use planes.
        const bool privateUse = (code >= 0xE000 && code <= 0xF8FF) || code >= 0xF0000;
        if (control || privateUse || code == 0xFFFD)
            return true;
    }
    return false;
}

}  // namespace korvale
