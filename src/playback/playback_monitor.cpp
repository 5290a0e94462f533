#include "playback_monitor.h"

#include <exception>

#include "log.h"
#include "media_player.h"
#include "session.h"
#include "status_text.h"
#include "stream_address.h"

namespace korvale {
namespace {

// States in which a stream that should play has stopped by itself: it ended,
// the server dropped it or refused it, or the engine gave up.
bool StreamLost(int playState) {
    return playState == wmppsMediaEnded || playState == wmppsReady || playState == wmppsStopped;
}

}  // namespace

PlayMonitorView::~PlayMonitorView() = default;

TPlayThread::TPlayThread(Session& session, MediaPlayer& player,
                         std::shared_ptr<PlayMonitorView> view, PlayMonitorTiming timing)
    : s_(session),
      player_(player),
      view_(std::move(view)),
      timing_(timing),
      reconnect_(timing.reconnect) {}

bool TPlayThread::Running() const {
    return s_.PlayWorkerRun.load() == 1;
}

void TPlayThread::Execute() {
    while (Running()) {
        WaitForPoll();
        if (!Running())
            break;
        try {
            Poll();
        } catch (const std::exception& failure) {
            // The player's failure ends this poll only; the next one tries again.
            LogError(std::string("Playback monitor: the player failed: ") + failure.what());
        }
    }
    s_.PlayWorkerRun = 2;
}

// One poll period, cut short when the request, the station or the run flag changes.
void TPlayThread::WaitForPoll() {
    const PlayRequest seenRequest = s_.PlayRequestState.load();
    const std::string seenUrl = s_.CurrentUrl.Get();
    s_.Changed.WaitFor(timing_.poll, [&] {
        return !Running() || s_.PlayRequestState.load() != seenRequest ||
               s_.CurrentUrl.Get() != seenUrl;
    });
}

void TPlayThread::Poll() {
    const int playState = player_.PlayState();
    const PlayRequest request = s_.PlayRequestState.load();
    if (view_)
        view_->ShowTrace(TraceText(request, playState));

    if (s_.PlayStartedFlag.load() == 1 && request == PlayRequest::Play)
        return;
    if (playState == wmppsTransitioning && request == PlayRequest::Play) {
        if (++stallCount_ >= timing_.stallPolls) {
            LogWarning("Player still opening " + s_.MonitoredUrl.Get() + " after " +
                       std::to_string(stallCount_) + " polls: left to the play control");
            s_.PlayStartedFlag = 1;
        }
        return;
    }
    stallCount_ = 0;

    if (request == PlayRequest::Play && s_.MonitoredUrl.Get() != s_.CurrentUrl.Get()) {
        EndReconnect();
        Switch();
    } else if (request == PlayRequest::Stop) {
        EndReconnect();
        player_.Stop();
        // A start that came in meanwhile keeps its request.
        PlayRequest stop = PlayRequest::Stop;
        s_.PlayRequestState.compare_exchange(stop, PlayRequest::Idle);
    } else if (request == PlayRequest::Play) {
        KeepStreamAlive(playState);
    } else {
        EndReconnect();
    }
}

void TPlayThread::Switch() {
    const std::string url = s_.CurrentUrl.Get();
    s_.MonitoredUrl = url;
    player_.Stop();
    // A stop, another station or the close during the pause is carried out by
    // the next poll instead of opening a stream that is no longer wanted.
    const bool overtaken = s_.Changed.WaitFor(timing_.switchPause, [&] {
        return !Running() || s_.PlayRequestState.load() != PlayRequest::Play ||
               s_.CurrentUrl.Get() != url;
    });
    if (overtaken)
        return;
    if (!IsStreamAddress(url)) {
        LogWarning("Not played: " + url + " is no stream address");
        return;
    }
    player_.SetURL(url);
    player_.Play();
    // Lifts the silence of the start-up priming; the listener's own mute is a
    // volume of 0 and stays.
    if (player_.Mute())
        player_.SetMute(false);
}

void TPlayThread::KeepStreamAlive(int playState) {
    const auto now = Clock::now();
    if (playState == wmppsPlaying)
        reconnect_.Playing(now);
    else
        reconnect_.NotPlaying();

    if (playState == wmppsPlaying || playState == wmppsBuffering) {
        if (reconnecting_) {
            LogInfo("Stream back: " + reconnectUrl_);
            reconnecting_ = false;
            attemptDue_.reset();
            if (view_)
                view_->ShowReconnecting(reconnectUrl_, false);
        }
        return;
    }
    if (!StreamLost(playState))
        return;

    if (!reconnecting_) {
        reconnecting_ = true;
        reconnectUrl_ = s_.MonitoredUrl.Get();
        LogWarning("Stream lost: " + reconnectUrl_ + " (player state " + std::to_string(playState) +
                   ")");
        if (view_)
            view_->ShowReconnecting(reconnectUrl_, true);
    }
    if (!attemptDue_) {
        attemptDue_ = now + reconnect_.NextDelay();
        return;
    }
    if (now < *attemptDue_)
        return;
    attemptDue_.reset();
    if (!IsStreamAddress(reconnectUrl_))
        return;
    LogInfo("Reopening " + reconnectUrl_);
    player_.SetURL(reconnectUrl_);
    player_.Play();
}

void TPlayThread::EndReconnect() {
    reconnect_.Reset();
    attemptDue_.reset();
    if (!reconnecting_)
        return;
    reconnecting_ = false;
    if (view_)
        view_->ShowReconnecting(reconnectUrl_, false);
}

}  // namespace korvale
