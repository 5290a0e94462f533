#pragma once

#include <string>
#include <vector>

namespace korvale {

// What can be told about this machine's sound without opening a device.
struct AudioEnvironment {
    std::string requested;     // KORVALE_AUDIO_OUTPUT: a libVLC output ("dummy", "pulse", "alsa")
    bool soundServer = false;  // a PulseAudio socket (PulseAudio's own or PipeWire's) is there
    bool soundCard = false;    // an ALSA playback device is there
};

[[nodiscard]] AudioEnvironment ProbeAudioEnvironment();

// The libVLC audio output to ask for. Empty lets libVLC pick among the real
// outputs; "dummy" is libVLC's null output, which accepts the sound and plays
// nothing, so playback and its states still work on a machine without sound
// (a build server, a container). A request that is not a plain module name is
// ignored.
[[nodiscard]] std::string ChooseAudioOutput(const AudioEnvironment& environment);

// Whether `name` is one of the outputs this libVLC has (`known`, as libVLC
// lists them) or the short name it also takes for its null output, "dummy".
[[nodiscard]] bool IsAudioOutputName(const std::string& name,
                                     const std::vector<std::string>& known);

// `known` as a list for a message: "pulse, alsa, dummy".
[[nodiscard]] std::string AudioOutputNames(const std::vector<std::string>& known);

}  // namespace korvale
