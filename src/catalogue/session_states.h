#pragma once

#include <cstdint>

namespace korvale {

// The values of the session's states that the window and the workers hand to
// each other. The numbers are the ones the diagnostic trace prints.

// `PlayRequestState`: what the play control asks of the playback monitor.
enum class PlayRequest : std::int32_t {
    Idle = 0,  // nothing to do; the monitor turns a carried-out stop into this
    Play = 1,  // play `CurrentUrl`; stays while the station plays
    Stop = 2,  // stop the player
};

// `UpdateSignal`: what the update timer has to do at its next tick.
enum class UpdateNotice : std::int32_t {
    Nothing = 0,         // nothing pending
    CheckFinished = 1,   // a check's result waits to be shown (prompt or note)
    InstallerReady = 2,  // the listener accepted and the installer is downloaded: close to install
};

}  // namespace korvale
