#pragma once

#include <functional>
#include <string>

namespace korvale {

// The player states as integers, numbered and named the way the status line,
// the monitor and its trace know them. Only these values ever come out of
// MediaPlayer::PlayState().
enum PlayStateCode : int {
    wmppsStopped = 1,        // stopped by Stop(); a new Play() starts afresh
    wmppsPaused = 2,         // paused by the engine itself (never asked for by the program)
    wmppsPlaying = 3,        // sound is coming out
    wmppsBuffering = 6,      // connected, filling the buffer before the sound starts
    wmppsMediaEnded = 8,     // the stream ended or the server dropped it
    wmppsTransitioning = 9,  // opening: connecting, waiting for the answer, probing
    wmppsReady = 10,         // nothing loaded, a new address not yet played, or a failure
};

// The operations the program performs on its media player, named after the
// control they stand in for (`URL`, `controls.play`, `controls.stop`,
// `playState`, `settings.volume`, `settings.mute`).
//
// Every call returns quickly and never waits on the network: progress shows
// only in PlayState(). Calls may come from the user-interface thread and the
// playback monitor at the same time; an implementation carries them out one at
// a time, in the order they arrive.
//
// Failures never throw: an address that cannot be played (refused, unknown
// host, not a stream address, unreadable data) ends in wmppsReady (10).
class MediaPlayer {
  public:
    MediaPlayer() = default;
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;
    virtual ~MediaPlayer() = default;

    // `URL` (set): makes `url` the current media and stops whatever played.
    // PlayState() is then wmppsReady until Play(). A playlist address (.m3u,
    // .pls) plays the first stream it names.
    virtual void SetURL(const std::string& url) = 0;
    // The address last given to SetURL(), exactly as given.
    [[nodiscard]] virtual std::string URL() const = 0;

    // `controls.play`: starts the current media (afresh after a stop, an end or a
    // failure); does nothing while it is already opening or playing, or when no
    // address is set.
    virtual void Play() = 0;
    // `controls.stop`: ends playback; PlayState() is wmppsStopped on return
    // (wmppsReady when nothing is loaded).
    virtual void Stop() = 0;
    // `playState`: one of the PlayStateCode values.
    [[nodiscard]] virtual int PlayState() const = 0;

    // `settings.volume`: 0 to 100, values outside are clamped. Takes effect at
    // once while sound plays, else as soon as it starts; a get returns the value
    // last set (100 before any set).
    virtual void SetVolume(int volume) = 0;
    [[nodiscard]] virtual int Volume() const = 0;

    // `settings.mute`: silences the player without touching the volume; applied
    // like the volume; false before any set.
    virtual void SetMute(bool mute) = 0;
    [[nodiscard]] virtual bool Mute() const = 0;

    // Since the last Play(), the sound had nowhere to go: no audio output
    // could be opened, so nothing is heard while the state says playing.
    [[nodiscard]] virtual bool AudioOutputFailed() const { return false; }
    // Called, from any thread (the engine's own among them), after PlayState()
    // may have changed, so a watcher can sleep until then instead of polling.
    // It must return quickly and must not call the player. Setting another
    // one (or none) waits for a call of the old one in progress. A player
    // that never calls it (the default) leaves its watcher to its own
    // deadlines.
    virtual void SetStateListener(std::function<void()> listener);

    // The song title the station announces now, as text to show (UTF-8);
    // empty when it announces none, and after a stop or a new address.
    [[nodiscard]] virtual std::string NowPlaying() const { return {}; }
};

}  // namespace korvale
