/*
 * Tests how validator values for cached lists are handled: which values in the shape of entity
 * tags and HTTP dates are accepted, and how a pair of them is tied to the exact list bytes it came
 * with. ValidatorsFileText and ValidatorsMatching round-trip only while the list text is
 * unchanged. LoadValidatorsFor gives an empty set whenever they no longer match. SaveValidatorsFor
 * writes the side file next to the list, or removes it when given an empty set.
 */
#include "list_validators.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace korvale {
namespace {

TEST(ListValidators, OnlyPrintableBoundedValuesAreKept) {
    // CR, LF, NUL, bytes above 0x7F and an empty value are refused. The length limit lies between
    // 256 bytes, which is kept, and 257, which is refused.
    const struct {
        std::string value;
        bool usable;
    } cases[] = {
        {"\"5d8c72a5edda8\"", true},
        {"W/\"weak\"", true},
        {"Tue, 14 Nov 2023 22:13:20 GMT", true},
        {"", false},
        {"\"a\"\r\nX-Injected: 1", false},
        {"\"a\"\n", false},
        {std::string("\"a\0b\"", 5), false},
        {"\"\xB9\xFA\"", false},
        {std::string(256, 'a'), true},
        {std::string(257, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableValidator(c.value), c.usable) << c.value;
}

TEST(ListValidators, TheSideFileDescribesOnlyTheListItWasWrittenWith) {
    const ListValidators both{"\"v1\"", "Tue, 14 Nov 2023 22:13:20 GMT"};
    const std::string list = "id|name|name_en|parent\r\n1|a|A|0\n";
    // The side text is built from the list bytes as well as the validators, so it is read back
    // against the same list below.
    const std::string side = ValidatorsFileText(both, list);

    EXPECT_EQ(ValidatorsMatching(side, list), both);
    // Either validator may be empty on its own, and the other still comes back unchanged.
    EXPECT_EQ(ValidatorsMatching(ValidatorsFileText({"\"v1\"", ""}, list), list),
              (ListValidators{"\"v1\"", ""}));
    EXPECT_EQ(ValidatorsMatching(ValidatorsFileText({"", "Mon"}, list), list),
              (ListValidators{"", "Mon"}));

    // Each case alters either the list or the side text. A digest line is required, so etag and
    // length alone are refused, as are an unknown key and a cut-short file.
    const struct {
        const char* name;
        std::string side;
        std::string list;
    } refused[] = {
        {"the list was replaced", side, "id|name|name_en|parent\r\n1|b|A|0\n"},
        {"the list grew", side, list + "2|c|C|0\n"},
        {"the list is gone", side, ""},
        {"cut short", side.substr(0, side.size() - 1), list},
        {"an unknown line", side + "other=1\n", list},
        {"no digest", "etag=\"v1\"\nlength=33\n", list},
        {"empty", "", list},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ValidatorsMatching(c.side, c.list).has_value()) << c.name;
}

TEST(ListValidators, AreSavedBesideTheListAndRemovedWhenTheServerSendsNone) {
    test::TempDir dir;
    const auto list = dir.Path() / "area_list.txt";
    const std::string bytes = "id|name|name_en|parent\r\n1|a|A|0\n";
    dir.Write("area_list.txt", bytes);
    // No side file exists yet, so loading yields an empty set.
    EXPECT_TRUE(LoadValidatorsFor(list).Empty());

    const ListValidators validators{"\"v1\"", "Tue, 14 Nov 2023 22:13:20 GMT"};
    ASSERT_TRUE(SaveValidatorsFor(list, validators, bytes).ok());
    // The side file's name is the list's name with .validators appended.
    EXPECT_TRUE(dir.Exists("area_list.txt.validators"));
    EXPECT_EQ(LoadValidatorsFor(list), validators);

    // A list put back by other means (a repair, new seed files) is asked for whole.
    dir.Write("area_list.txt", "id|name|name_en|parent\r\n");
    // The stored validators no longer match the rewritten list, so they are ignored.
    EXPECT_TRUE(LoadValidatorsFor(list).Empty());

    // Saving an empty set removes the side file instead of writing one.
    ASSERT_TRUE(SaveValidatorsFor(list, {}, bytes).ok());
    EXPECT_FALSE(dir.Exists("area_list.txt.validators"));
    EXPECT_TRUE(SaveValidatorsFor(list, {}, bytes).ok()) << "nothing to remove is no failure";
}

}  // namespace
}  // namespace korvale
