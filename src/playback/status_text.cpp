/*
 * Maps the player's state, the retry countdown and the monitor's request onto the status line's
 * and trace's texts.
 */
#include "status_text.h"

#include "media_player.h"

namespace korvale {

StatusStep StatusForState(int playState, bool reconnecting) {
    StatusStep step;
    // Reconnecting overrides only states without sound, so a stream that buffers or plays again
    // shows its real state.
    if (reconnecting && playState != wmppsPlaying && playState != wmppsBuffering) {
        step.text = std::string(kStatusConnecting);
        return step;
    }
    switch (playState) {
        case wmppsReady:
            step.resetClock = true;
            step.text = std::string(kStatusReady);
            break;
        case wmppsPlaying:
            step.text = std::string(kStatusPlaying);
            break;
        case wmppsBuffering:
            step.text = std::string(kStatusBuffering);
            break;
        case wmppsTransitioning:
            step.text = std::string(kStatusConnecting);
            break;
        // Paused, stopped, ended and other codes return no text, so the line keeps what it showed.
        default:
            break;
    }
    return step;
}

std::string RetryCountdownText(int seconds) {
    return "连接失败，" + std::to_string(seconds) + "秒后重试";
}

std::string TraceText(PlayRequest request, int playState) {
    // The one place a request is shown as its number.
    return "play:" + std::to_string(static_cast<std::int32_t>(request)) +
           "    wmp:" + std::to_string(playState);
}

}  // namespace korvale
