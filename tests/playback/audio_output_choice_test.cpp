/*
 * Checks how the audio output is picked from an environment holding a requested name, whether a
 * sound server was found and whether a sound card was found. Also checks how requested names are
 * matched against the outputs that libVLC lists.
 */
#include "audio_output_choice.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

struct Case {
    std::string name;
    AudioEnvironment environment;
    std::string expected;
};

// gtest prints the parameter through this function, so a failure shows the case name instead of
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class AudioOutputChoice : public ::testing::TestWithParam<Case> {};

TEST_P(AudioOutputChoice, PicksTheOutputForTheMachine) {
    EXPECT_EQ(ChooseAudioOutput(GetParam().environment), GetParam().expected);
}

// An empty expected value means libVLC chooses. With no usable request, no server and no card, the
// result is dummy. A rejected request falls back to what the machine offers, which is why the
// smuggled-argument case still gets dummy: it has neither a server nor a card.
INSTANTIATE_TEST_SUITE_P(
    Machines, AudioOutputChoice,
    ::testing::Values(Case{"NoSoundAtAllGetsTheNullOutput", {"", false, false}, "dummy"},
                      Case{"ASoundServerLetsLibVlcChoose", {"", true, false}, ""},
                      Case{"ASoundCardLetsLibVlcChoose", {"", false, true}, ""},
                      Case{"ARequestForTheNullOutputWinsOverACard", {"dummy", true, true}, "dummy"},
                      Case{"ARequestedOutputIsUsedAsIs", {"alsa", false, false}, "alsa"},
                      Case{"AnArgumentSmuggledInTheRequestIsIgnored",
                           {"dummy --verbose=2", false, false},
                           "dummy"},
                      Case{"AnOptionAsRequestIsIgnored", {"--aout=pulse", true, false}, ""},
                      Case{"AnOverlongRequestIsIgnored", {std::string(64, 'a'), false, true}, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ProbeAudioEnvironment, TakesTheRequestFromKorvaleAudioOutput) {
    ::setenv("KORVALE_AUDIO_OUTPUT", "dummy", 1);
    AudioEnvironment environment = ProbeAudioEnvironment();
    ::unsetenv("KORVALE_AUDIO_OUTPUT");
    EXPECT_EQ(environment.requested, "dummy");
    EXPECT_EQ(ChooseAudioOutput(environment), "dummy");
}

TEST(IsAudioOutputName, TakesOnlyTheOutputsLibVlcLists) {
    const std::vector<std::string> known = {"pulse", "alsa", "adummy", "afile"};
    struct Case {
        std::string name;
        bool taken;
    };
    // Names must match exactly; dummy is accepted only because adummy is listed.
    const Case cases[] = {
        {"pulse", true},        {"alsa", true},    {"adummy", true},
        {"dummy", true},        {"jack", false},   {"", false},
        {"Pulse", false},       {"pulse ", false}, {"dummyx", false},
        {"--aout=alsa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAudioOutputName(c.name, known), c.taken) << c.name;
    // Without the null output listed, its short name is no output either.
    EXPECT_FALSE(IsAudioOutputName("dummy", {"pulse"}));
    // The listing shows adummy under its short name, dummy.
    EXPECT_EQ(AudioOutputNames(known), "pulse, alsa, dummy, afile");
}

}  // namespace
}  // namespace korvale
