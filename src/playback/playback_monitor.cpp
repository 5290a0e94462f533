#include "playback_monitor.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "host_probe.h"
#include "log.h"
#include "media_player.h"
#include "session.h"
#include "station_outcomes.h"
#include "status_text.h"
#include "stream_address.h"

namespace korvale {
namespace {

// States in which a stream that should play has stopped by itself: it ended,
// the server dropped it or refused it, or the engine gave up.
bool StreamLost(int playState) {
    return playState == wmppsMediaEnded || playState == wmppsReady || playState == wmppsStopped;
}

// States of a stream on its way to play or playing.
bool StreamUnderWay(int playState) {
    return playState == wmppsTransitioning || playState == wmppsBuffering ||
           playState == wmppsPlaying;
}

}  // namespace

PlayMonitorView::~PlayMonitorView() = default;

void PlayMonitorView::ShowAttempt(const AttemptReport&) {}

TPlayThread::TPlayThread(Session& session, std::shared_ptr<MediaPlayer> player,
                         std::shared_ptr<PlayMonitorView> view, PlayMonitorTiming timing,
                         PlayMonitorSources sources)
    : s_(session),
      player_(std::move(player)),
      view_(std::move(view)),
      timing_(timing),
      reconnect_(timing.reconnect),
      sources_(std::move(sources)),
      attempts_(timing.attempts) {
    if (!sources_.hostAnswers)
        sources_.hostAnswers = [](const std::string& url) { return HostAnswers(url); };
}

bool TPlayThread::Running() const {
    return s_.PlayWorkerRun.load() == RunFlag::Run;
}

void TPlayThread::Execute() {
    // The listener only counts and wakes; the monitor looks at the player itself.
    player_->SetStateListener([this] {
        ++playerEvents_;
        s_.Changed.Notify();
    });
    while (Running()) {
        // Taken before the step, so that whatever changes during it wakes the
        // next one.
        const Seen seen = Look();
        Wake wake;
        try {
            wake = Step();
        } catch (const std::exception& failure) {
            // The player's failure ends this step only; the next one tries again.
            LogError(std::string("Playback monitor: the player failed: ") + failure.what());
            wake = Clock::now() + timing_.failureRetry;
        }
        WaitForChange(seen, wake);
    }
    // Returns once a call of the listener in progress is over: none touches
    // this monitor afterwards.
    player_->SetStateListener(nullptr);
    s_.PlayWorkerRun = RunFlag::Stopped;
}

TPlayThread::Seen TPlayThread::Look() const {
    return {playerEvents_.load(), s_.PlayRequestState.load(), s_.CurrentUrl.Get(),
            s_.MonitoredUrl.Get(), s_.PlayStartedFlag.load()};
}

void TPlayThread::WaitForChange(const Seen& seen, Wake wake) {
    const auto changed = [&] { return !Running() || Look() != seen; };
    if (!wake) {
        s_.Changed.Wait(changed);
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
    if (left.count() > 0)
        s_.Changed.WaitFor(left, changed);
}

TPlayThread::Wake TPlayThread::Step() {
    const int playState = player_->PlayState();
    const PlayRequest request = s_.PlayRequestState.load();
    if (view_)
        view_->ShowTrace(TraceText(request, playState));

    if (s_.PlayStartedFlag.load() == 1 && request == PlayRequest::Play) {
        openingSince_.reset();
        return std::nullopt;
    }
    // An address this monitor opened has its own time limit; the stall limit
    // is for a player it did not open (the start-up priming).
    if (playState == wmppsTransitioning && request == PlayRequest::Play && !AttemptsUnderWay() &&
        !PlaysPriming(s_.CurrentUrl.Get()))
        return WatchForStall();
    openingSince_.reset();

    if (request == PlayRequest::Play && s_.MonitoredUrl.Get() != s_.CurrentUrl.Get()) {
        EndReconnect();
        // A stream taken over may play already: no event will say so.
        if (Switch())
            return Clock::now();
    } else if (request == PlayRequest::Stop) {
        EndReconnect();
        attempts_.Reset();
        reported_.reset();
        player_->Stop();
        // A start that came in meanwhile keeps its request.
        PlayRequest stop = PlayRequest::Stop;
        s_.PlayRequestState.compare_exchange(stop, PlayRequest::Idle);
        return std::nullopt;
    } else if (request == PlayRequest::Play) {
        if (AttemptsUnderWay())
            FollowAttempts(playState);
        else
            return KeepStreamAlive(playState);
    } else {
        EndReconnect();
        attempts_.Reset();
        reported_.reset();
        return std::nullopt;
    }
    return attempts_.NextWake(Clock::now());
}

TPlayThread::Wake TPlayThread::WatchForStall() {
    const auto now = Clock::now();
    if (!openingSince_)
        openingSince_ = now;
    const auto due = *openingSince_ + timing_.stallLimit;
    if (now < due)
        return due;
    openingSince_.reset();
    LogWarning("Player still opening " + s_.MonitoredUrl.Get() + " after " +
               std::to_string(timing_.stallLimit.count()) + " ms: left to the play control");
    s_.PlayStartedFlag = 1;
    return std::nullopt;
}

bool TPlayThread::Switch() {
    const std::string url = s_.CurrentUrl.Get();
    s_.MonitoredUrl = url;
    attempts_.Reset();
    reported_.reset();
    // Before the stop, so that the stopped player is not taken for the outcome.
    Report(AttemptReport::Kind::Connecting);
    // The station the window primed silently before this monitor ran is
    // already connected or playing: the first start of it only lifts the
    // silence instead of dropping the stream and connecting again.
    const bool primed = PlaysPriming(url);
    mayAdoptPriming_ = false;
    if (primed) {
        LogInfo("Playing the primed stream of " + url);
        primedUrl_ = url;
        StartAttempts(url);
        return true;
    }
    player_->Stop();
    // The old stream must be gone before the new one opens; the player
    // usually says so at once. A stop, another station, a restart of this
    // one or the close during the pause is carried out by the next step
    // instead of opening a stream that is no longer wanted.
    const auto overtaken = [&] {
        return !Running() || s_.PlayRequestState.load() != PlayRequest::Play ||
               s_.CurrentUrl.Get() != url || s_.MonitoredUrl.Get() != url;
    };
    s_.Changed.WaitFor(timing_.switchPause,
                       [&] { return overtaken() || StreamLost(player_->PlayState()); });
    if (overtaken())
        return false;
    StartAttempts(url);
    return false;
}

bool TPlayThread::PlaysPriming(const std::string& url) const {
    return mayAdoptPriming_ && player_->Mute() && player_->URL() == url &&
           StreamUnderWay(player_->PlayState());
}

bool TPlayThread::AttemptsUnderWay() const {
    const auto phase = attempts_.CurrentPhase();
    return phase == AttemptPolicy::Phase::Trying || phase == AttemptPolicy::Phase::WaitingToRetry;
}

void TPlayThread::StartAttempts(const std::string& url) {
    stationId_ = s_.CurrentStationId.Get();
    const std::vector<std::string> alternatives =
        sources_.alternatives ? sources_.alternatives(stationId_) : std::vector<std::string>{};
    const std::optional<std::string> worked =
        sources_.outcomes ? sources_.outcomes->AddressThatWorked(stationId_) : std::nullopt;
    std::vector<std::string> order = AttemptOrder(worked, url, alternatives);
    std::erase_if(order, [](const std::string& address) {
        if (IsStreamAddress(address))
            return false;
        LogWarning("Not played: " + address + " is no stream address");
        return true;
    });
    Carry(attempts_.Start(std::move(order), Clock::now()));
}

void TPlayThread::FollowAttempts(int playState) {
    const auto now = Clock::now();
    if (attempts_.CurrentPhase() == AttemptPolicy::Phase::Trying) {
        const std::string url = attempts_.Current();
        if (playState == wmppsPlaying) {
            attempts_.AudioStarted();
            LogInfo("Station " + stationId_ + " plays from " + url);
            if (sources_.outcomes)
                sources_.outcomes->Succeeded(stationId_, url);
            Report(AttemptReport::Kind::Playing);
            return;
        }
        const bool failed = StreamLost(playState);
        const auto deadline = attempts_.Deadline();
        if (!failed && (!deadline || now < *deadline))
            return;
        const auto why = sources_.hostAnswers(url) ? AttemptPolicy::Failure::Other
                                                   : AttemptPolicy::Failure::Unreachable;
        LogWarning("Address failed: " + url +
                   (failed ? " (player state " + std::to_string(playState) + ")"
                           : std::string(" (no audio in time)")));
        // The check of the host may take a while: a stop or another station
        // that came in meanwhile wins.
        if (s_.PlayRequestState.load() != PlayRequest::Play ||
            s_.CurrentUrl.Get() != s_.MonitoredUrl.Get())
            return;
        Carry(failed ? attempts_.AttemptFailed(why, Clock::now())
                     : attempts_.DeadlineReached(why, Clock::now()));
        return;
    }
    Carry(attempts_.DeadlineReached(AttemptPolicy::Failure::Other, now));
}

void TPlayThread::Carry(const AttemptPolicy::Step& step) {
    if (step.roundFailed) {
        LogWarning("No address of station " + stationId_ + " played" +
                   (attempts_.Offline() ? ": no host reachable" : std::string()));
        if (sources_.outcomes)
            sources_.outcomes->Failed(stationId_);
    }
    if (step.open) {
        Open(*step.open);
        Report(AttemptReport::Kind::Connecting);
        return;
    }
    if (attempts_.CurrentPhase() == AttemptPolicy::Phase::WaitingToRetry) {
        Report(attempts_.Offline() ? AttemptReport::Kind::Offline : AttemptReport::Kind::Retrying,
               attempts_.SecondsToRetry(Clock::now()));
    }
}

void TPlayThread::Open(const std::string& url) {
    if (url != std::exchange(primedUrl_, std::string())) {
        player_->SetURL(url);
        player_->Play();
    }
    // Lifts the silence of the start-up priming; the listener's own mute is a
    // volume of 0 and stays.
    if (player_->Mute())
        player_->SetMute(false);
}

void TPlayThread::Report(AttemptReport::Kind kind, int seconds) {
    AttemptReport report{kind, seconds, s_.MonitoredUrl.Get()};
    if (reported_ == report)
        return;
    reported_ = report;
    if (view_)
        view_->ShowAttempt(report);
}

TPlayThread::Wake TPlayThread::KeepStreamAlive(int playState) {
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
        // Playing counts as recovered only after a while of it.
        return reconnect_.Attempts() > 0 ? Wake(now + timing_.reconnect.steady) : std::nullopt;
    }
    if (!StreamLost(playState))
        return std::nullopt;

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
        return attemptDue_;
    }
    if (now < *attemptDue_)
        return attemptDue_;
    attemptDue_.reset();
    if (!IsStreamAddress(reconnectUrl_))
        return std::nullopt;
    LogInfo("Reopening " + reconnectUrl_);
    player_->SetURL(reconnectUrl_);
    player_->Play();
    return std::nullopt;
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
