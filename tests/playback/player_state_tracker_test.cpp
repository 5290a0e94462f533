/*
 * Checks PlayerStateTracker, which turns engine events (Buffering carries a cache percentage) into
 * a wmpps status code and a FollowUp request for each event. A parameterized suite replays each
 * Sequence on a fresh tracker and compares the final Code() with the expected state. Three further
 * tests check the FollowUp that each OnEvent call returns, and that Set() starts a fresh run.
 */
#include "player_state_tracker.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

// One event to feed in; cache is read only for Buffering and stays 0 for the other events.
struct Step {
    EngineEvent event;
    float cache = 0.f;
};

// name also becomes the test's name through the generator lambda, so each one must be unique and a
// valid identifier.
struct Sequence {
    std::string name;
    std::vector<Step> steps;
    int expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

class EngineEventSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(EngineEventSequences, EndInTheStateTheStatusLineShows) {
    PlayerStateTracker tracker;
    // The FollowUps are dropped because this suite judges only the final state.
    for (const Step& step : GetParam().steps)
        (void)tracker.OnEvent(step.event, step.cache);
    EXPECT_EQ(tracker.Code(), GetParam().expected);
}

using E = EngineEvent;
// Buffering at 0 before Playing stays Transitioning, while 55 after Playing shows Buffering. A
// full buffer shows Playing whichever of Playing and 100 comes first. A new Opening forgets an
// earlier full buffer, so the next Playing shows Buffering again. Error then Stopped ends Ready,
// but EndReached then Stopped keeps MediaEnded.
INSTANTIATE_TEST_SUITE_P(
    PlayerStateTracker, EngineEventSequences,
    ::testing::Values(
        Sequence{"NothingHappened", {}, wmppsReady},
        Sequence{"Opening", {{E::Opening}}, wmppsTransitioning},
        Sequence{
            "EmptyBufferWhileConnecting", {{E::Opening}, {E::Buffering, 0.f}}, wmppsTransitioning},
        Sequence{"OpenWithTheBufferFilling",
                 {{E::Opening}, {E::Playing}, {E::Buffering, 55.f}},
                 wmppsBuffering},
        Sequence{"BufferFull",
                 {{E::Opening}, {E::Playing}, {E::Buffering, 0.f}, {E::Buffering, 100.f}},
                 wmppsPlaying},
        Sequence{"BufferFullBeforeThePlayReport",
                 {{E::Opening}, {E::Buffering, 100.f}, {E::Playing}},
                 wmppsPlaying},
        Sequence{"RefillingAfterPlaying",
                 {{E::Opening}, {E::Playing}, {E::Buffering, 100.f}, {E::Buffering, 40.f}},
                 wmppsBuffering},
        Sequence{"ANewRunForgetsTheFullBuffer",
                 {{E::Opening}, {E::Playing}, {E::Buffering, 100.f}, {E::Opening}, {E::Playing}},
                 wmppsBuffering},
        Sequence{"FailureFollowedByTheEnginesStop",
                 {{E::Opening}, {E::Error}, {E::Stopped}},
                 wmppsReady},
        Sequence{"EndFollowedByTheEnginesStop",
                 {{E::Opening}, {E::Playing}, {E::Buffering, 100.f}, {E::EndReached}, {E::Stopped}},
                 wmppsMediaEnded},
        Sequence{"StoppedWhilePlaying",
                 {{E::Opening}, {E::Playing}, {E::Buffering, 100.f}, {E::Stopped}},
                 wmppsStopped},
        Sequence{"Paused", {{E::Opening}, {E::Playing}, {E::Paused}}, wmppsPaused},
        Sequence{"PlaylistEndsWithAnEntryToOpen",
                 {{E::Opening}, {E::Playing}, {E::SubItemAdded}, {E::EndReached}},
                 wmppsTransitioning}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

// PushAudioSettings comes on Playing and again when the buffer first reaches 100. A second 100 in
// a row returns None.
TEST(PlayerStateTracker, AsksForTheAudioSettingsWhenSoundIsAboutToStartAndWhenItStarts) {
    PlayerStateTracker tracker;
    EXPECT_EQ(tracker.OnEvent(E::Opening), FollowUp::None);
    EXPECT_EQ(tracker.OnEvent(E::Buffering, 0.f), FollowUp::None);
    EXPECT_EQ(tracker.OnEvent(E::Playing), FollowUp::PushAudioSettings);
    EXPECT_EQ(tracker.OnEvent(E::Buffering, 50.f), FollowUp::None);
    EXPECT_EQ(tracker.OnEvent(E::Buffering, 100.f), FollowUp::PushAudioSettings);
    EXPECT_EQ(tracker.OnEvent(E::Buffering, 100.f), FollowUp::None);
}

// Adding a playlist entry asks for nothing yet; only the end of the playlist asks to open it.
TEST(PlayerStateTracker, AsksToOpenTheEntryOnlyWhenThePlaylistEnds) {
    PlayerStateTracker tracker;
    (void)tracker.OnEvent(E::Opening);
    EXPECT_EQ(tracker.OnEvent(E::SubItemAdded), FollowUp::None);
    EXPECT_EQ(tracker.OnEvent(E::EndReached), FollowUp::OpenSubItem);
}

TEST(PlayerStateTracker, ACommandStartsAFreshRunThatForgetsThePlaylistEntries) {
    PlayerStateTracker tracker;
    (void)tracker.OnEvent(E::Opening);
    (void)tracker.OnEvent(E::SubItemAdded);
    // Set stands in for a user command here. After it, EndReached returns None and shows
    // MediaEnded, so the entry added before Set is forgotten.
    tracker.Set(wmppsTransitioning);
    EXPECT_EQ(tracker.OnEvent(E::EndReached), FollowUp::None);
    EXPECT_EQ(tracker.Code(), wmppsMediaEnded);
}

}  // namespace
}  // namespace korvale
