/*
 * Supplies the default SetStateListener, which drops the listener, so player events never wake the
 * playback monitor.
 */
#include "media_player.h"

namespace korvale {

// With this default, TPlayThread's event count never rises; it wakes only on session changes or
// its own timed wakes.
void MediaPlayer::SetStateListener(std::function<void()>) {}

}  // namespace korvale
