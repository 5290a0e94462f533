#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session_states.h"

namespace korvale {

// The status line's texts. Each ends in three middle dots (U+00B7).
inline constexpr std::string_view kStatusConnecting = "正在连接···";
inline constexpr std::string_view kStatusBuffering = "正在缓冲···";
inline constexpr std::string_view kStatusPlaying = "正在播放···";
inline constexpr std::string_view kStatusReady = "准备就绪···";
// Shown by a stop; the trailing blank belongs to it.
inline constexpr std::string_view kStatusStopped = "已停止 ";
// The stream plays but no audio output could be opened.
inline constexpr std::string_view kStatusNoAudioOutput = "没有可用的声音输出";
// Every address of the station failed and no host could be reached at all.
inline constexpr std::string_view kStatusOffline = "网络不可用";

// Every address of the station failed once; the next round starts in `seconds`.
[[nodiscard]] std::string RetryCountdownText(int seconds);

// What one tick of the status timer shows for the player's state.
struct StatusStep {
    bool resetClock = false;          // the clock shows 0:00:00 instead of the elapsed time
    std::optional<std::string> text;  // the new status text; none leaves the line as it is
};

// Playing, buffering, connecting and ready have their texts; ready also resets
// the clock; other states leave the line alone. While the monitor reopens a
// dropped stream (`reconnecting`), the line says it connects and the clock
// runs on, whatever the player shows between the attempts.
[[nodiscard]] StatusStep StatusForState(int playState, bool reconnecting = false);

// The monitor's diagnostic trace: "play:" + the request's number + "    wmp:" + state.
[[nodiscard]] std::string TraceText(PlayRequest request, int playState);

}  // namespace korvale
