/*
 * Tests the listener settings file of key=value lines. ParseListenerSettings starts from the
 * defaults and takes each volume, mute or notify line only when its value is valid. A value out of
 * range, with trailing characters, or under an unknown key is passed over. WriteListenerSettings
 * and ReadListenerSettings must give back every field and leave nothing but the settings file in
 * the folder.
 */
#include "listener_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace korvale {
namespace {

// name becomes the generated test's name, bytes is the file's content and expected is the parsed
// result.
struct ParseCase {
    std::string name;
    std::string bytes;
    ListenerSettings expected;
};

// Lets gtest print a failing case by its name instead of by its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ListenerSettingsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ListenerSettingsParse, ReadsWhatItCanAndKeepsDefaultsForTheRest) {
    EXPECT_EQ(ParseListenerSettings(GetParam().bytes), GetParam().expected);
}

// Volume must be a whole number from 0 to 100, and mute and notify must be exactly 0 or 1; the
// empty case gives volume 60 with mute off.
INSTANTIATE_TEST_SUITE_P(
    Files, ListenerSettingsParse,
    ::testing::Values(
        ParseCase{"EmptyGivesTheDefaults", "", {60, false}},
        ParseCase{"BothValues", "volume=35\nmute=1\n", {35, true}},
        ParseCase{"WindowsLineEnds", "mute=1\r\nvolume=0\r\n", {0, true}},
        ParseCase{"TheEdgesOfTheScale", "volume=100\nmute=0\n", {100, false}},
        ParseCase{"AVolumeAboveTheScaleIsPassedOver", "volume=101\n", {60, false}},
        ParseCase{"ANegativeVolumeIsPassedOver", "volume=-5\nmute=1", {60, true}},
        ParseCase{"TrailingGarbageIsPassedOver", "volume=40x\n", {60, false}},
        ParseCase{"AMuteOtherThanZeroOrOneIsPassedOver", "mute=2\n", {60, false}},
        ParseCase{
            "UnknownKeysAndBrokenLines", "colour=red\nnothing here\n=5\nvolume=70\n", {70, false}},
        ParseCase{"BinaryRubbish", std::string("\0\xff\xfe=\x01", 5), {60, false}},
        ParseCase{"NotificationsOff", "volume=50\nmute=0\nnotify=0\n", {50, false, false}},
        ParseCase{"NotificationsOn", "notify=1\n", {60, false, true}},
        ParseCase{
            "ANotifyOtherThanZeroOrOneIsPassedOver", "notify=no\nnotify=2\n", {60, false, true}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(ListenerSettingsFile, ReadsBackWhatWasWrittenWhole) {
    test::TempDir folder;
    const auto file = folder.Path() / "settings.txt";
    for (const ListenerSettings settings :
         {ListenerSettings{0, true}, ListenerSettings{100, false},
          ListenerSettings{45, true, false}, ListenerSettings{45, false, true}}) {
        // Each write replaces the previous file and must read back equal.
        ASSERT_TRUE(WriteListenerSettings(file, settings).ok());
        EXPECT_EQ(ReadListenerSettings(file), settings);
    }
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    // One entry means no temporary or backup file remains next to settings.txt after four writes.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(ListenerSettingsFile, AMissingFileGivesTheDefaults) {
    test::TempDir folder;
    // ListenerSettings{} holds the defaults, and a missing file must give exactly those.
    EXPECT_EQ(ReadListenerSettings(folder.Path() / "settings.txt"), ListenerSettings{});
}

}  // namespace
}  // namespace korvale
