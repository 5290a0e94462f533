#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media_player.h"

namespace korvale {

struct VlcPlayerOptions {
    // The libVLC audio output module. Empty: KORVALE_AUDIO_OUTPUT if set, else
    // libVLC's own choice when the machine has sound, else the null output
    // "dummy" (see ChooseAudioOutput).
    std::string audioOutput;
    // Further libVLC arguments, for example "--network-caching=300".
    std::vector<std::string> extraArguments;
};

struct VlcPlayerStart {
    std::unique_ptr<MediaPlayer> player;  // null when libVLC could not start
    std::string error;                    // why, when player is null
    std::string audioOutput;              // the output asked for; empty: libVLC's choice
};

// The program's one libVLC instance with its one media player: audio only, no
// interface, no configuration files, no messages on the console.
[[nodiscard]] VlcPlayerStart CreateVlcPlayer(const VlcPlayerOptions& options = {});

}  // namespace korvale
