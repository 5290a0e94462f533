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
// interface, no configuration files, no scripts, no messages on the console.
//
// Commands run one at a time under a lock; none waits on the network (libVLC's
// stop interrupts a connection or a read in progress). libVLC's events only
// update an atomic state; what must follow an event runs on a small thread of
// the player's own, because an event handler must not call libVLC:
// - volume and mute: libVLC keeps them in its audio output, which exists only
//   around playback (a stop discards it, the next stream creates a new one).
//   The player remembers the values (that is what Volume() and Mute() read)
//   and hands them to libVLC on every set and again when sound starts;
// - a playlist address: when the playlist has been read, its first stream
//   entry is played, four levels deep at most.
[[nodiscard]] VlcPlayerStart CreateVlcPlayer(const VlcPlayerOptions& options = {});

}  // namespace korvale
