#pragma once

#include <string>

namespace korvale {

// What a desktop remote (media keys, the sound menu) shows of the player.
struct RemoteState {
    bool playing = false;   // a station was started and not stopped
    std::string stationId;  // the station chosen last; empty before any
    std::string title;      // its name, UTF-8
    std::string song;       // the song title it announces ("Artist - Song"); empty when none
    std::string artFile;    // its logo as a local file; empty when none
    int volume = 0;         // 0 to 100, as the listener hears it
    bool canControl = false;
    bool operator==(const RemoteState&) const = default;
};

// What a desktop remote may do to the player: the program's window, seen only
// through this. Calls come on the user-interface thread.
class RemoteTarget {
  public:
    RemoteTarget() = default;
    RemoteTarget(const RemoteTarget&) = delete;
    RemoteTarget& operator=(const RemoteTarget&) = delete;
    virtual ~RemoteTarget() = default;

    [[nodiscard]] virtual RemoteState State() const = 0;
    virtual void Raise() = 0;
    virtual void Quit() = 0;
    // Starts when stopped, stops when playing.
    virtual void PlayPause() = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual void SetVolume(int volume) = 0;
};

}  // namespace korvale
