#pragma once

#include <atomic>

#include "media_player.h"

namespace korvale {

// What the playback engine reports, stripped of the engine's own types.
enum class EngineEvent {
    Opening,    // a new run starts connecting
    Buffering,  // the buffer's fill changed (0 to 100 per cent)
    Playing,    // the stream is open and being read
    Paused,
    Stopped,       // the run's input is gone; also sent after an end or a failure
    EndReached,    // the media ended (or the server closed the connection)
    Error,         // the media could not be opened or read
    SubItemAdded,  // the media turned out to be a playlist with this entry
};

// What the player has to do after an event, on a thread of its own: the engine's
// callbacks must not call the engine back.
enum class FollowUp {
    None,
    PushAudioSettings,  // sound is about to start: hand over volume and mute again
    OpenSubItem,        // a playlist ended: play its first entry
};

// Turns the engine's events into the PlayStateCode that PlayState() reports.
// Events come from the engine's threads, commands from the callers'; every
// field is atomic so neither side waits for the other. Commands call Set() only
// while no run of the engine is active (before starting one, or after the engine
// has ended it), so an event never races with a command's write.
class PlayerStateTracker final {
  public:
    PlayerStateTracker() = default;
    PlayerStateTracker(const PlayerStateTracker&) = delete;
    PlayerStateTracker& operator=(const PlayerStateTracker&) = delete;

    [[nodiscard]] FollowUp OnEvent(EngineEvent event, float cachePercent = 0.f);

    // A command's own outcome; it begins a new run, so what the last run
    // reported about its buffer and playlist entries is forgotten.
    void Set(int code);
    [[nodiscard]] int Code() const { return code_.load(); }

  private:
    [[nodiscard]] FollowUp Enter(int code);

    std::atomic<int> code_{wmppsReady};
    std::atomic<bool> bufferFull_{false};
    std::atomic<bool> hasSubItems_{false};
};

}  // namespace korvale
