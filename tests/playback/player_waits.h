#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media_player.h"
#include "vlc_player.h"

namespace korvale::test {

// Generous: a loaded two-core machine running sanitizers is slow to open streams.
inline constexpr std::chrono::seconds kStateLimit{20};

// A libVLC player on the null output, so tests never make a sound.
inline std::unique_ptr<MediaPlayer> MakeQuietPlayer() {
    VlcPlayerOptions options;
    options.audioOutput = "dummy";
    VlcPlayerStart start = CreateVlcPlayer(options);
    EXPECT_TRUE(start.player) << start.error;
    return std::move(start.player);
}

// Reads PlayState() every 20 ms, as the program's status timer does (the player
// has no notification of its own), until `done` holds for the state or the
// limit passes. Every distinct state seen lands in `seen`, in order.
inline ::testing::AssertionResult WaitForState(const MediaPlayer& player,
                                               const std::function<bool(int)>& done,
                                               std::vector<int>* seen = nullptr,
                                               std::chrono::milliseconds limit = kStateLimit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int state = player.PlayState();
    for (;;) {
        if (seen && (seen->empty() || seen->back() != state))
            seen->push_back(state);
        if (done(state))
            return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = player.PlayState();
    }
    return ::testing::AssertionFailure() << "the player stayed in state " << state;
}

inline ::testing::AssertionResult WaitForState(const MediaPlayer& player, int wanted,
                                               std::vector<int>* seen = nullptr) {
    return WaitForState(
        player, [wanted](int state) { return state == wanted; }, seen);
}

}  // namespace korvale::test
