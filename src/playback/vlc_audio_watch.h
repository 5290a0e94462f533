#pragma once

#include <atomic>

struct libvlc_instance_t;

namespace korvale {

// Listens to libVLC's messages for the one that says no audio output could be
// opened for a stream (no sound server, no usable device, a broken output):
// libVLC then plays on in silence and reports nothing else. The instance must
// outlive the watch; it is made before the instance's first media player.
class VlcAudioWatch final {
  public:
    explicit VlcAudioWatch(libvlc_instance_t* instance);
    ~VlcAudioWatch();
    VlcAudioWatch(const VlcAudioWatch&) = delete;
    VlcAudioWatch& operator=(const VlcAudioWatch&) = delete;

    // Since the last Reset(), an output could not be opened.
    [[nodiscard]] bool Failed() const { return failed_.load(); }
    void Reset() { failed_ = false; }

  private:
    libvlc_instance_t* instance_;
    std::atomic<bool> failed_{false};
};

}  // namespace korvale
