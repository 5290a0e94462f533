#include "vlc_audio_watch.h"

#include <cstdarg>
#include <cstring>

#include <vlc/vlc.h>

namespace korvale {
namespace {

// libVLC's own words, in its core, when a decoder finds no output to play to.
constexpr const char* kNoOutput = "failed to create audio output";

void OnMessage(void* data, int level, const libvlc_log_t*, const char* format, va_list) {
    // Runs on libVLC's threads for every message: only errors are looked at.
    if (level != LIBVLC_ERROR || format == nullptr || std::strcmp(format, kNoOutput) != 0)
        return;
    static_cast<std::atomic<bool>*>(data)->store(true);
}

}  // namespace

VlcAudioWatch::VlcAudioWatch(libvlc_instance_t* instance) : instance_(instance) {
    libvlc_log_set(instance_, &OnMessage, &failed_);
}

VlcAudioWatch::~VlcAudioWatch() {
    // Waits for a message being handled, so none reaches a destroyed watch.
    libvlc_log_unset(instance_);
}

}  // namespace korvale
