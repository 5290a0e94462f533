#include "ascii_case.h"

#include <string_view>

#include <gtest/gtest.h>

namespace korvale {
namespace {

struct CaseCase {
    std::string_view a;
    std::string_view b;
    bool equal;
};

// GBK and UTF-8 bytes above 0x7F are never folded: "\xC0" and "\xE0" differ
// only by the bit that folds Latin-1 letters.
const CaseCase kCaseCases[] = {
    {"id|url", "ID|URL", true},
    {"Channel_List", "CHANNEL_LIST", true},
    {"", "", true},
    {"id", "idx", false},
    {"id", "", false},
    {"@[", "`{", false},
    {"\xC0", "\xE0", false},
    {"\xD2\xF4\xC0\xD6", "\xD2\xF4\xC0\xD6", true},
    {"\xD2\xF4 A", "\xD2\xF4 a", true},
};

TEST(AsciiCase, FoldsOnlyAsciiLettersWhenComparing) {
    for (const auto& c : kCaseCases)
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(AsciiCase, LowersOnlyAsciiCapitals) {
    EXPECT_EQ(AsciiLower('A'), 'a');
    EXPECT_EQ(AsciiLower('Z'), 'z');
    for (const char same : {'a', '@', '[', '0', '|', '\xC0', '\xD6'})
        EXPECT_EQ(AsciiLower(same), same) << static_cast<int>(same);
}

}  // namespace
}  // namespace korvale
