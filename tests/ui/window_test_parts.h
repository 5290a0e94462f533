#pragma once

// Stand-ins the window tests share: a player that records what the window asks
// of it, and a worker that keeps the run-flag handshake.
#include <algorithm>
#include <chrono>
#include <string>

#include "media_player.h"
#include "session.h"
#include "worker.h"

namespace korvale::test {

// Records what the window asks of its player; its state is set by the test.
// User-interface thread only.
class RecordingPlayer final : public MediaPlayer {
  public:
    void SetURL(const std::string& url) override { url_ = url, log += "url;"; }
    std::string URL() const override { return url_; }
    void Play() override { log += "play;"; }
    void Stop() override { log += "stop;"; }
    int PlayState() const override { return state; }
    void SetVolume(int v) override { volume_ = std::clamp(v, 0, 100), log += "volume;"; }
    int Volume() const override { return volume_; }
    void SetMute(bool m) override { mute_ = m, log += m ? "mute;" : "unmute;"; }
    bool Mute() const override { return mute_; }
    bool AudioOutputFailed() const override { return audioOutputFailed; }

    std::string log;
    int state = wmppsReady;
    bool audioOutputFailed = false;

  private:
    std::string url_;
    int volume_ = 100;
    bool mute_ = false;
};

// A worker loop that keeps the run-flag handshake, so that closes are quick.
class LoopingWorker final : public Worker {
  public:
    LoopingWorker(Session& s, RunState& run) : s_(s), run_(run) {}

  protected:
    void Execute() override {
        while (run_.load() == RunFlag::Run)
            s_.Changed.WaitFor(std::chrono::seconds(30),
                               [&] { return run_.load() != RunFlag::Run; });
        run_ = RunFlag::Stopped;
    }

  private:
    Session& s_;
    RunState& run_;
};

}  // namespace korvale::test
