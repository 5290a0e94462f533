/*
 * Decides which libVLC audio output to ask for. ProbeAudioEnvironment reads KORVALE_AUDIO_OUTPUT
 * and looks for a PulseAudio socket and an ALSA playback device node. ChooseAudioOutput turns that
 * into a module name: empty for libVLC's own pick, or "dummy". The other two functions check a
 * name against libVLC's list and format that list, showing the listed "adummy" as "dummy".
 */
#include "audio_output_choice.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace korvale {
namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, the same as one set to "".
    return value ? value : "";
}

bool IsSocket(const fs::path& path) {
    std::error_code error;
    // Any error, such as a missing path or no permission, gives false instead of throwing.
    return fs::is_socket(path, error);
}

bool HasSoundServer() {
    // A configured server address counts without any check that it answers.
    if (!Environment("PULSE_SERVER").empty())
        return true;
    std::string runtime = Environment("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, the per-user runtime directory is built from the real user id.
    if (runtime.empty())
        runtime = "/run/user/" + std::to_string(getuid());
    return IsSocket(fs::path(runtime) / "pulse" / "native") ||
           IsSocket("/var/run/pulse/native");  // PulseAudio's system-wide mode
}

// ALSA names its playback devices pcmC<card>D<device>p.
bool HasSoundCard() {
    std::error_code error;
    fs::directory_iterator entries("/dev/snd", error);
    // No /dev/snd, or one that cannot be read, means no card.
    if (error)
        return false;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        // pcmC0D0p matches; a name such as pcmC0D0c does not.
        if (name.starts_with("pcmC") && name.ends_with("p"))
            return true;
    }
    return false;
}

bool IsModuleName(std::string_view name) {
    // Only lowercase ASCII letters, digits, '_' and '-', 1 to 32 characters: "pulse" passes, but
    // "Pulse" or "alsa,hw" does not, so such a value falls back to detection.
    if (name.empty() || name.size() > 32)
        return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

}  // namespace

AudioEnvironment ProbeAudioEnvironment() {
    AudioEnvironment environment;
    environment.requested = Environment("KORVALE_AUDIO_OUTPUT");
    environment.soundServer = HasSoundServer();
    environment.soundCard = HasSoundCard();
    return environment;
}

std::string ChooseAudioOutput(const AudioEnvironment& environment) {
    // The request is checked only for its form here; whether libVLC has it is left to
    // IsAudioOutputName.
    if (IsModuleName(environment.requested))
        return environment.requested;
    // Without a server or a card libVLC would still pick an output that fails
    // on every block it is given; the null output keeps playback going instead.
    if (environment.soundServer || environment.soundCard)
        return "";
    return "dummy";
}

namespace {

// libVLC lists its null output as "adummy" and takes "dummy" for it too.
constexpr const char* kNullOutput = "adummy";
constexpr const char* kNullOutputShortName = "dummy";

}  // namespace

bool IsAudioOutputName(const std::string& name, const std::vector<std::string>& known) {
    const auto has = [&known](const std::string& wanted) {
        return std::find(known.begin(), known.end(), wanted) != known.end();
    };
    if (name == kNullOutputShortName)
        return has(kNullOutput);
    return !name.empty() && has(name);
}

std::string AudioOutputNames(const std::vector<std::string>& known) {
    std::string names;
    for (const std::string& name : known) {
        if (!names.empty())
            names += ", ";
        // {"pulse", "adummy"} becomes "pulse, dummy".
        names += name == kNullOutput ? kNullOutputShortName : name;
    }
    return names;
}

}  // namespace korvale
