/*
 * Pulls the StreamTitle value out of an ICY metadata block and turns its bytes into UTF-8 text
 * that can be shown. Bytes are kept as they are when they are valid UTF-8; otherwise they are
 * decoded as GB18030 or Big5, whichever gives more common CJK characters. HTML character
 * references are then expanded and the text trimmed. Titles that are empty or hold characters that
 * cannot be shown are refused. TitleFromEngineText takes text the engine has already widened from
 * Latin-1 and undoes that step before decoding again.
 */
#include "icy_title.h"

#include <array>
#include <utility>

#include "title_charsets.h"

namespace korvale {
namespace {

constexpr std::string_view kTitleKey = "StreamTitle='";

bool IsKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `rest` (what follows a "';") is the end of the block or a next key.
bool EndsValue(std::string_view rest) {
    // NUL padding, spaces and line breaks after "';" are skipped; if nothing else remains, the
    // quote closed the block's last value.
    const std::size_t text = rest.find_first_not_of(std::string_view("\0 \r\n", 4));
    if (text == std::string_view::npos)
        return true;
    std::size_t i = text;
    while (i < rest.size() && IsKeyCharacter(rest[i]))
        ++i;
    // A run of key characters followed by '=' shows a next key, as in "';StreamUrl='"; any other
    // text means the "';" belongs to the title.
    return i > text && i < rest.size() && rest[i] == '=';
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Encodes one code point as 1 to 4 bytes; e.g. U+00E9 becomes C3 A9. Callers pass only values the
// reference parsers accept, so no surrogates or values past 0x10FFFF arrive.
void AppendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The character of a numeric reference's digits ("21608", "x5468"); none when
// it names no character a title may hold.
std::optional<char32_t> NumericReference(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    // At most eight digits keeps the value within char32_t: 99999999 and 0xFFFFFFFF both fit.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    char32_t code = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        code = code * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
    }
    // C0 and C1 controls, surrogates and values past Unicode are refused, so a reference cannot
    // put a line break or invalid UTF-8 into the title.
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    if (control || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return code;
}

std::optional<char32_t> NamedReference(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, char32_t>, 5> kNames{
        {{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}}};
    for (const auto& [known, code] : kNames)
        if (name == known)
            return code;
    return std::nullopt;
}

// A Latin-1 text that reads as Western words: every character beyond ASCII is
// a letter of the Latin-1 range.
bool IsLatinLetterText(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Fails on controls, on 0x80 to 0xBF (C1 controls and Latin-1 symbols), and on the
        // multiplication and division signs, so only letters from 0xC0 up pass.
        if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xC0) || byte == 0xD7 ||
            byte == 0xF7)
            return false;
    }
    return true;
}

std::optional<std::string> DecodeCharset(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::optional<std::string> best;
    int bestCount = 0;
    // A candidate must convert strictly and show every character. The one with the most common CJK
    // characters wins, and a tie keeps the earlier charset. Since bestCount starts at 0, a
    // candidate with no common character is never chosen.
    for (const char* charset : {"GB18030", "BIG5"}) {
        std::optional<std::string> text = StrictToUtf8(bytes, charset);
        if (!text || HasUnshownCharacter(*text))
            continue;
        const int count = CommonCjkCount(*text);
        // Bytes beyond ASCII that give no common character are a wrong guess.
        if (count > bestCount) {
            best = std::move(text);
            bestCount = count;
        }
    }
    return best;
}

}  // namespace

std::optional<std::string> StreamTitleBytes(std::string_view block) {
    const std::size_t key = block.find(kTitleKey);
    if (key == std::string_view::npos)
        return std::nullopt;
    const std::size_t start = key + kTitleKey.size();
    // Each "';" is tried in turn so a quote inside the title does not cut it short. Example: in
    // "StreamTitle='It';s';" the first "';" is followed by "s'", not a key, so the value runs to
    // the second and is "It';s".
    for (std::size_t end = block.find("';", start); end != std::string_view::npos;
         end = block.find("';", end + 1)) {
        if (EndsValue(block.substr(end + 2)))
            return std::string(block.substr(start, end - start));
    }
    return std::nullopt;
}

std::optional<std::string> DecodeTitle(std::string_view bytes) {
    const std::optional<std::string> text = DecodeCharset(bytes);
    if (!text)
        return std::nullopt;
    // References are expanded after the charset is decoded, so numeric ones append UTF-8 directly;
    // trimming comes last and also removes blanks that references produced.
    std::string title(Trimmed(DecodeHtmlReferences(*text)));
    if (title.empty() || HasUnshownCharacter(title))
        return std::nullopt;
    return title;
}

std::optional<std::string> TitleFromMetadata(std::string_view block) {
    const std::optional<std::string> bytes = StreamTitleBytes(block);
    return bytes ? DecodeTitle(*bytes) : std::nullopt;
}

std::optional<std::string> TitleFromEngineText(std::string_view utf8) {
    if (!IsValidUtf8(utf8))
        return DecodeTitle(utf8);
    // Back to the bytes the engine read, where every character fits in one.
    std::string bytes;
    bool latin1 = false;
    // Text widened from Latin-1 has only C2 and C3 lead bytes: their low two bits and the next
    // byte's low six bits rebuild the byte, so C3 A9 gives 0xE9.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
            bytes.push_back(static_cast<char>(((lead & 0x03) << 6) |
                                              (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
            latin1 = true;
            ++i;
        } else {
            return DecodeTitle(utf8);  // real characters beyond Latin-1: taken as they are
        }
    }
    // Pure ASCII has nothing to undo.
    if (!latin1)
        return DecodeTitle(utf8);
    // The rebuilt bytes are tried first, so UTF-8, GB18030 or Big5 titles the engine read as
    // Latin-1 come back. Otherwise the engine's text stands only when the bytes read as Western
    // letters.
    if (std::optional<std::string> title = DecodeTitle(bytes))
        return title;
    if (!IsLatinLetterText(bytes))
        return std::nullopt;
    return DecodeTitle(utf8);
}

std::string DecodeHtmlReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos)
            break;
        out.append(text.substr(i, amp - i));
        const std::size_t semicolon = text.find(';', amp + 1);
        std::optional<char32_t> code;
        // A distance of at most 11 limits the name to ten characters, room for "#x" and eight hex
        // digits.
        if (semicolon != std::string_view::npos && semicolon - amp <= 11) {
            const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
            code = !name.empty() && name[0] == '#' ? NumericReference(name.substr(1))
                                                   : NamedReference(name);
        }
        if (code) {
            AppendUtf8(*code, out);
            i = semicolon + 1;
        } else {
            // An unknown or malformed reference keeps its '&' and scanning resumes right after it,
            // so "Rock & Roll" passes unchanged.
            out.push_back('&');
            i = amp + 1;
        }
    }
    out.append(text.substr(i));
    return out;
}

}  // namespace korvale
