#include "player_state_tracker.h"

namespace korvale {

FollowUp PlayerStateTracker::OnEvent(EngineEvent event, float cachePercent) {
    switch (event) {
        case EngineEvent::Opening:
            bufferFull_ = false;
            return Enter(wmppsTransitioning);
        case EngineEvent::Buffering: {
            bufferFull_ = cachePercent >= 100.f;
            // The engine reports an empty buffer while it still connects; that
            // stays "connecting" until the stream is actually open.
            int code = code_.load();
            if (code != wmppsBuffering && code != wmppsPlaying)
                return FollowUp::None;
            return Enter(bufferFull_ ? wmppsPlaying : wmppsBuffering);
        }
        case EngineEvent::Playing:
            return Enter(bufferFull_ ? wmppsPlaying : wmppsBuffering);
        case EngineEvent::Paused:
            return Enter(wmppsPaused);
        case EngineEvent::Stopped: {
            // The engine says "stopped" after every end and every failure too;
            // those outcomes are what the listener has to see.
            int code = code_.load();
            if (code == wmppsMediaEnded || code == wmppsReady)
                return FollowUp::None;
            return Enter(wmppsStopped);
        }
        case EngineEvent::EndReached:
            if (hasSubItems_) {
                code_ = wmppsTransitioning;
                return FollowUp::OpenSubItem;
            }
            return Enter(wmppsMediaEnded);
        case EngineEvent::Error:
            return Enter(wmppsReady);
        case EngineEvent::SubItemAdded:
            hasSubItems_ = true;
            return FollowUp::None;
    }
    return FollowUp::None;
}

void PlayerStateTracker::Set(int code) {
    bufferFull_ = false;
    hasSubItems_ = false;
    code_ = code;
}

FollowUp PlayerStateTracker::Enter(int code) {
    int previous = code_.exchange(code);
    bool soundStarts = (code == wmppsBuffering || code == wmppsPlaying) && previous != code;
    return soundStarts ? FollowUp::PushAudioSettings : FollowUp::None;
}

}  // namespace korvale
