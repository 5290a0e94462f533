#include "gbk_text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <iconv.h>

namespace korvale {
namespace {

// One iconv descriptor for the life of one conversion: descriptors keep state
// and must not be shared between threads.
class Converter final {
  public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (Valid())
            ::iconv_close(cd_);
    }

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of [in, in + inLeft) as it can into `out`, starting at
    // `used`. Returns 0 when all was converted, else the errno that stopped it
    // (EILSEQ or EINVAL); `in` and `inLeft` then point at the offending byte.
    int Convert(const char*& in, std::size_t& inLeft, std::string& out) {
        while (inLeft > 0) {
            const std::size_t used = out.size();
            const std::size_t room = inLeft * 2 + 8;
            out.resize(used + room);
            char* source = const_cast<char*>(in);
            char* target = out.data() + used;
            std::size_t targetLeft = room;
            const std::size_t done = ::iconv(cd_, &source, &inLeft, &target, &targetLeft);
            const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
            in = source;
            out.resize(used + (room - targetLeft));
            if (error == E2BIG)
                continue;
            if (error != 0)
                return error;
        }
        return 0;
    }

  private:
    iconv_t cd_;
};

bool IsAscii(unsigned char c) {
    return c < 0x80;
}
bool IsGbkLead(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
bool IsGbkTrail(unsigned char c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Length of the run of whole GBK characters starting at `from` that are not
// ASCII. A trail byte may look like ASCII ("|" among them), so the scan steps
// by characters, not by bytes: a lead byte takes its trail with it.
std::size_t NonAsciiRun(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsAscii(c))
            break;
        if (IsGbkLead(c) && i + 1 < text.size() &&
            IsGbkTrail(static_cast<unsigned char>(text[i + 1]))) {
            i += 2;
        } else {
            i += 1;
        }
    }
    return i - from;
}

// Length of the run of ASCII bytes starting at `from`, eight bytes at a time.
std::size_t AsciiRun(std::string_view text, std::size_t from) {
    std::size_t i = from;
    const char* data = text.data();
    while (i + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    while (i < text.size() && IsAscii(static_cast<unsigned char>(data[i])))
        ++i;
    return i - from;
}

// How many bytes to skip at a GBK position iconv refused: a whole pair when
// both bytes lie above ASCII (an unmapped code), else the one byte, so that an
// ASCII byte after a stray lead byte ("|" among them) is read as itself.
std::size_t GbkSkip(const char* at, std::size_t left) {
    const auto lead = static_cast<unsigned char>(at[0]);
    if (IsGbkLead(lead) && left >= 2 && static_cast<unsigned char>(at[1]) >= 0x80 &&
        IsGbkTrail(static_cast<unsigned char>(at[1]))) {
        return 2;
    }
    return 1;
}

// Length of the UTF-8 sequence iconv refused, at least one byte, never more
// than what is left, and never past a byte that cannot continue a sequence.
std::size_t Utf8Skip(const char* at, std::size_t left) {
    const auto lead = static_cast<unsigned char>(at[0]);
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    std::size_t skip = 1;
    while (skip < length && skip < left && (static_cast<unsigned char>(at[skip]) & 0xC0) == 0x80) {
        ++skip;
    }
    return skip;
}

// Shared shape of both directions: ASCII is copied as it is, every other run
// goes through iconv, and a refused position becomes `replacement`.
template <class Skip>
std::size_t ConvertRuns(std::string_view text, std::string& out, const char* to, const char* from,
                        std::string_view replacement, Skip skip, bool gbkInput) {
    std::size_t replaced = 0;
    Converter converter(to, from);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t ascii = AsciiRun(text, i);
        out.append(text.data() + i, ascii);
        i += ascii;
        if (i >= text.size())
            break;

        std::size_t run = 0;
        if (gbkInput) {
            run = NonAsciiRun(text, i);
        } else {
            while (i + run < text.size() && !IsAscii(static_cast<unsigned char>(text[i + run]))) {
                ++run;
            }
        }
        const char* in = text.data() + i;
        std::size_t inLeft = run;
        while (inLeft > 0) {
            if (converter.Valid() && converter.Convert(in, inLeft, out) == 0)
                break;
            // Refused (or no converter at all): replace and go on after it.
            const std::size_t n = skip(in, inLeft);
            out.append(replacement);
            ++replaced;
            in += n;
            inLeft -= n;
        }
        i += run;
    }
    return replaced;
}

}  // namespace

std::size_t AppendGbkAsUtf8(std::string_view gbk, std::string& out) {
    return ConvertRuns(gbk, out, "UTF-8", "GBK", kReplacementCharacter, GbkSkip, true);
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    AppendGbkAsUtf8(gbk, out);
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    ConvertRuns(utf8, out, "GBK", "UTF-8", "?", Utf8Skip, false);
    return out;
}

}  // namespace korvale
