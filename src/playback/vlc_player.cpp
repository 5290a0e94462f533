#include "vlc_player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <vlc/vlc.h>

#include "audio_output_choice.h"
#include "c_handle.h"
#include "icy_title.h"
#include "log.h"
#include "player_state_tracker.h"
#include "shared_text.h"
#include "stream_address.h"
#include "stream_gateway.h"
#include "thread_name.h"
#include "vlc_audio_watch.h"
#include "vlc_plugin_filter.h"
#include "vlc_proxy_lookup.h"

namespace korvale {
namespace {

using InstanceOwner = CHandle<libvlc_instance_t, libvlc_release>;
using PlayerOwner = CHandle<libvlc_media_player_t, libvlc_media_player_release>;
using MediaOwner = CHandle<libvlc_media_t, libvlc_media_release>;
using MediaListOwner = CHandle<libvlc_media_list_t, libvlc_media_list_release>;
using VlcText = CHandle<char, libvlc_free>;

constexpr libvlc_event_type_t kPlayerEvents[] = {
    libvlc_MediaPlayerOpening,         libvlc_MediaPlayerBuffering, libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,          libvlc_MediaPlayerStopped,   libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerEncounteredError};

// A playlist's entries, and the song titles a stream announces.
constexpr libvlc_event_type_t kMediaEvents[] = {libvlc_MediaSubItemAdded, libvlc_MediaMetaChanged};

// A playlist may name another playlist; this many levels are followed, so a
// playlist that names itself cannot keep the player busy for ever.
constexpr int kMaxPlaylistDepth = 4;

// How long and how often the volume is offered again while the audio output of
// a starting stream does not exist yet.
constexpr auto kAudioRetryPause = std::chrono::milliseconds(100);
constexpr int kAudioRetries = 50;

class VlcPlayer final : public MediaPlayer {
  public:
    VlcPlayer(std::unique_ptr<StreamGateway> gateway, InstanceOwner instance,
              std::unique_ptr<VlcAudioWatch> audioWatch, PlayerOwner player);
    ~VlcPlayer() override;

    void SetURL(const std::string& url) override;
    [[nodiscard]] std::string URL() const override { return url_.Get(); }
    void Play() override;
    void Stop() override;
    [[nodiscard]] int PlayState() const override { return state_.Code(); }
    void SetVolume(int volume) override;
    [[nodiscard]] int Volume() const override { return volume_.load(); }
    void SetMute(bool mute) override;
    [[nodiscard]] bool Mute() const override { return mute_.load(); }
    [[nodiscard]] bool AudioOutputFailed() const override { return audioWatch_->Failed(); }
    void SetStateListener(std::function<void()> listener) override;
    [[nodiscard]] std::string NowPlaying() const override { return nowPlaying_.Get(); }

  private:
    // libVLC's callbacks run on its own threads, some while it holds its locks:
    // they only record and hand the rest to the follow-up thread.
    static void OnEvent(const libvlc_event_t* event, void* self);
    void Request(FollowUp followUp);
    void RunFollowUps();
    void CancelSubItem();
    // Tells the listener that PlayState() may have changed.
    void StateChanged();
    void RequestTitle();

    // The rest run with commandMutex_ held.
    [[nodiscard]] MediaOwner NewMedia(const std::string& url);
    void LoadMedia(MediaOwner media);
    void OpenSubItem();
    [[nodiscard]] bool PushAudioSettings();
    void ReadTitle();
    // A new playback: the title is forgotten and the gateway's exchanges of
    // the one before are no longer heard.
    void BeginPlayback();
    void OnGatewayTitle(std::uint64_t playback, const std::string& title);
    void ShowTitle(const std::string& title);

    PlayerStateTracker state_;
    SharedText url_;
    SharedText nowPlaying_;
    std::mutex titleMutex_;  // a playback's start and its titles, one at a time
    std::uint64_t playback_ = 0;
    std::atomic<int> volume_{100};
    std::atomic<bool> mute_{false};

    // One libVLC command at a time, in the order the callers' calls arrive.
    // Taken before followMutex_ where both are needed.
    std::mutex commandMutex_;
    MediaOwner media_;       // the media given to the player
    int playlistDepth_ = 0;  // how many playlist entries led to media_

    std::mutex followMutex_;
    std::condition_variable followWake_;
    bool audioPending_ = false;
    bool subItemPending_ = false;
    bool titlePending_ = false;
    bool stopping_ = false;

    // Goes after the player: libVLC's connections to it are closed by then.
    std::unique_ptr<StreamGateway> gateway_;
    std::mutex listenerMutex_;  // taken last, held only for the call
    std::function<void()> listener_;

    InstanceOwner instance_;
    std::unique_ptr<VlcAudioWatch> audioWatch_;
    PlayerOwner player_;
    std::thread followUps_;
};

VlcPlayer::VlcPlayer(std::unique_ptr<StreamGateway> gateway, InstanceOwner instance,
                     std::unique_ptr<VlcAudioWatch> audioWatch, PlayerOwner player)
    : gateway_(std::move(gateway)),
      instance_(std::move(instance)),
      audioWatch_(std::move(audioWatch)),
      player_(std::move(player)) {
    // The thread first: when it cannot start, nothing refers to this player yet.
    followUps_ = std::thread([this] {
        NameThisThread("kv-player");
        RunFollowUps();
    });
    gateway_->SetTitleListener([this](std::uint64_t playback, const std::string& title) {
        OnGatewayTitle(playback, title);
    });
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_.get());
    for (libvlc_event_type_t type : kPlayerEvents) {
        libvlc_event_attach(events, type, &VlcPlayer::OnEvent, this);
    }
}

VlcPlayer::~VlcPlayer() {
    gateway_->SetTitleListener(nullptr);
    SetStateListener(nullptr);
    {
        std::lock_guard lock(followMutex_);
        stopping_ = true;
    }
    followWake_.notify_one();
    followUps_.join();
    {
        std::lock_guard lock(commandMutex_);
        libvlc_media_player_stop(player_.get());
        LoadMedia(nullptr);
    }
    // Detaching waits for a callback still running, so none can outlive us.
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_.get());
    for (libvlc_event_type_t type : kPlayerEvents) {
        libvlc_event_detach(events, type, &VlcPlayer::OnEvent, this);
    }
    player_.reset();  // the player holds the instance: it goes first
    audioWatch_.reset();
    instance_.reset();
}

void VlcPlayer::SetURL(const std::string& url) {
    std::lock_guard lock(commandMutex_);
    url_.Set(url);
    MediaOwner media;
    const bool stream = IsStreamAddress(url);
    if (stream)
        media = NewMedia(url);
    if (!media)
        LogWarning("Player cannot open " + url + (stream ? "" : ": not a stream address"));
    LoadMedia(std::move(media));
    playlistDepth_ = 0;
    CancelSubItem();
    BeginPlayback();
    state_.Set(wmppsReady);
    StateChanged();
}

void VlcPlayer::Play() {
    std::lock_guard lock(commandMutex_);
    if (!media_)
        return;
    switch (state_.Code()) {
        case wmppsTransitioning:
        case wmppsBuffering:
        case wmppsPlaying:
            return;
        case wmppsPaused:
            libvlc_media_player_set_pause(player_.get(), 0);
            return;
        default: {
            // An ended or failed run keeps its input until it is stopped, and
            // libVLC would only "resume" that: clear it so the play starts afresh.
            libvlc_state_t engine = libvlc_media_player_get_state(player_.get());
            if (engine != libvlc_NothingSpecial && engine != libvlc_Stopped) {
                libvlc_media_player_stop(player_.get());
                CancelSubItem();
            }
            break;
        }
    }
    state_.Set(wmppsTransitioning);
    BeginPlayback();
    audioWatch_->Reset();
    LogInfo("Player opens " + url_.Get());
    if (libvlc_media_player_play(player_.get()) != 0) {
        LogError("Player refused to play " + url_.Get());
        state_.Set(wmppsReady);
    }
    StateChanged();
}

void VlcPlayer::Stop() {
    std::lock_guard lock(commandMutex_);
    LogDebug("Player stops " + url_.Get());
    libvlc_media_player_stop(player_.get());  // returns once the input thread has ended
    CancelSubItem();
    BeginPlayback();
    state_.Set(media_ ? wmppsStopped : wmppsReady);
    StateChanged();
}

void VlcPlayer::SetStateListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void VlcPlayer::StateChanged() {
    std::lock_guard lock(listenerMutex_);
    if (listener_)
        listener_();
}

void VlcPlayer::SetVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    Request(FollowUp::PushAudioSettings);
}

void VlcPlayer::SetMute(bool mute) {
    mute_ = mute;
    Request(FollowUp::PushAudioSettings);
}

void VlcPlayer::OnEvent(const libvlc_event_t* event, void* self) {
    auto* player = static_cast<VlcPlayer*>(self);
    EngineEvent engineEvent;
    float cache = 0.f;
    switch (event->type) {
        case libvlc_MediaPlayerOpening:
            engineEvent = EngineEvent::Opening;
            break;
        case libvlc_MediaPlayerBuffering:
            engineEvent = EngineEvent::Buffering;
            cache = event->u.media_player_buffering.new_cache;
            break;
        case libvlc_MediaPlayerPlaying:
            engineEvent = EngineEvent::Playing;
            break;
        case libvlc_MediaPlayerPaused:
            engineEvent = EngineEvent::Paused;
            break;
        case libvlc_MediaPlayerStopped:
            engineEvent = EngineEvent::Stopped;
            break;
        case libvlc_MediaPlayerEndReached:
            engineEvent = EngineEvent::EndReached;
            break;
        case libvlc_MediaPlayerEncounteredError:
            engineEvent = EngineEvent::Error;
            break;
        case libvlc_MediaSubItemAdded:
            engineEvent = EngineEvent::SubItemAdded;
            break;
        case libvlc_MediaMetaChanged:
            if (event->u.media_meta_changed.meta_type == libvlc_meta_NowPlaying)
                player->RequestTitle();
            return;
        default:
            return;
    }
    player->Request(player->state_.OnEvent(engineEvent, cache));
    player->StateChanged();
}

void VlcPlayer::Request(FollowUp followUp) {
    if (followUp == FollowUp::None)
        return;
    {
        std::lock_guard lock(followMutex_);
        if (followUp == FollowUp::PushAudioSettings)
            audioPending_ = true;
        if (followUp == FollowUp::OpenSubItem)
            subItemPending_ = true;
    }
    followWake_.notify_one();
}

void VlcPlayer::RequestTitle() {
    {
        std::lock_guard lock(followMutex_);
        titlePending_ = true;
    }
    followWake_.notify_one();
}

void VlcPlayer::CancelSubItem() {
    std::lock_guard lock(followMutex_);
    subItemPending_ = false;
}

void VlcPlayer::RunFollowUps() {
    int audioRetries = 0;  // left for the settings of the current start of sound
    for (;;) {
        {
            std::unique_lock lock(followMutex_);
            auto due = [&] {
                return stopping_ || audioPending_ || subItemPending_ || titlePending_;
            };
            if (audioRetries > 0) {
                followWake_.wait_for(lock, kAudioRetryPause, due);
            } else {
                followWake_.wait(lock, due);
            }
            if (stopping_)
                return;
        }
        // Commands take commandMutex_ first; so does this thread, and a command
        // that ended the run in between has withdrawn the playlist entry.
        std::lock_guard command(commandMutex_);
        bool audio = false;
        bool subItem = false;
        bool title = false;
        {
            std::lock_guard lock(followMutex_);
            audio = std::exchange(audioPending_, false);
            subItem = std::exchange(subItemPending_, false);
            title = std::exchange(titlePending_, false);
        }
        if (subItem)
            OpenSubItem();
        if (title)
            ReadTitle();
        if (audio)
            audioRetries = kAudioRetries;
        if (audioRetries > 0) {
            // The output appears a moment after the sound starts; until then
            // libVLC refuses the volume, so it is offered again shortly.
            int state = state_.Code();
            bool sounding = state == wmppsBuffering || state == wmppsPlaying;
            if (PushAudioSettings() || !sounding)
                audioRetries = 0;
            else if (--audioRetries == 0)
                LogWarning("Player volume and mute not applied to " + url_.Get());
        }
    }
}

MediaOwner VlcPlayer::NewMedia(const std::string& url) {
    const auto routed = gateway_->Route(url);
    if (!routed)
        return nullptr;
    return MediaOwner(libvlc_media_new_location(instance_.get(), routed->c_str()));
}

void VlcPlayer::LoadMedia(MediaOwner media) {
    for (libvlc_event_type_t type : kMediaEvents) {
        if (media_)
            libvlc_event_detach(libvlc_media_event_manager(media_.get()), type, &VlcPlayer::OnEvent,
                                this);
        if (media)
            libvlc_event_attach(libvlc_media_event_manager(media.get()), type, &VlcPlayer::OnEvent,
                                this);
    }
    // Replacing the media ends the run of the old one first.
    libvlc_media_player_set_media(player_.get(), media.get());
    media_ = std::move(media);
}

void VlcPlayer::OpenSubItem() {
    MediaOwner entry;
    if (media_ && playlistDepth_ < kMaxPlaylistDepth) {
        MediaListOwner items(libvlc_media_subitems(media_.get()));
        if (items) {
            libvlc_media_list_lock(items.get());
            int count = libvlc_media_list_count(items.get());
            for (int i = 0; i < count && !entry; ++i) {
                MediaOwner item(libvlc_media_list_item_at_index(items.get(), i));
                VlcText address(item ? libvlc_media_get_mrl(item.get()) : nullptr);
                // A playlist is data from the network like any station address.
                if (address && IsStreamAddress(address.get()))
                    entry = std::move(item);
            }
            libvlc_media_list_unlock(items.get());
        }
    }
    if (!entry) {
        LogWarning("Playlist " + url_.Get() + " names no stream the player may open");
        libvlc_media_player_stop(player_.get());
        state_.Set(wmppsReady);
        StateChanged();
        return;
    }
    VlcText address(libvlc_media_get_mrl(entry.get()));
    LogInfo("Playlist " + url_.Get() + " leads to " + address.get());
    // A fresh media of the entry's address: the entry's own options stay behind,
    // and its server is reached through the gateway like any other.
    entry = NewMedia(address.get());
    if (!entry) {
        libvlc_media_player_stop(player_.get());
        state_.Set(wmppsReady);
        return;
    }
    LoadMedia(std::move(entry));  // also ends the playlist's finished run
    ++playlistDepth_;
    state_.Set(wmppsTransitioning);
    if (libvlc_media_player_play(player_.get()) != 0) {
        LogError("Player refused to play the playlist entry of " + url_.Get());
        state_.Set(wmppsReady);
    }
    StateChanged();
}

void VlcPlayer::ReadTitle() {
    // A stopped media keeps the last title it was told: only a running stream's counts.
    const int state = state_.Code();
    if (!media_ ||
        (state != wmppsTransitioning && state != wmppsBuffering && state != wmppsPlaying))
        return;
    VlcText text(libvlc_media_get_meta(media_.get(), libvlc_meta_NowPlaying));
    const std::optional<std::string> title = text ? TitleFromEngineText(text.get()) : std::nullopt;
    std::lock_guard lock(titleMutex_);
    ShowTitle(title.value_or(std::string()));
}

void VlcPlayer::BeginPlayback() {
    std::lock_guard lock(titleMutex_);
    playback_ = gateway_->BeginPlayback();
    nowPlaying_.Set({});
}

void VlcPlayer::OnGatewayTitle(std::uint64_t playback, const std::string& title) {
    std::lock_guard lock(titleMutex_);
    if (playback == playback_)
        ShowTitle(title);
}

void VlcPlayer::ShowTitle(const std::string& title) {
    if (title != nowPlaying_.Get())
        LogInfo("Now playing on " + url_.Get() + ": " + (title.empty() ? "(none)" : title));
    nowPlaying_.Set(title);
}

bool VlcPlayer::PushAudioSettings() {
    // libVLC keeps volume and mute in its audio output, which a stop discards
    // and a new run creates afresh; without one the volume is refused.
    libvlc_audio_set_mute(player_.get(), mute_.load() ? 1 : 0);
    return libvlc_audio_set_volume(player_.get(), volume_.load()) == 0;
}

std::vector<std::string> BaseArguments() {
    return {
        "--no-video",
        "--no-spu",
        "--no-osd",
        "--no-xlib",
        "--ignore-config",
        "--no-stats",
        "--quiet",
        "--no-lua",
        "--no-metadata-network-access",
        // libVLC passes every block of sound through its resampler, also when
        // the rates agree (it follows the clock's drift there). Its default,
        // libsamplerate, took half of all the playback's CPU; Speex's does the
        // work in less than half the time, with no more wake-ups (SoX's woke
        // the decoder and the output more often). Without it libVLC takes its
        // default.
        "--audio-resampler=speex_resampler,any",
    };
}

// libVLC's read-ahead ring for network streams is 16 MiB by default and fills
// as the stream plays: a 128 kbit/s station grows the program by 16 MB over
// its first 17 minutes. Half a MiB still holds half a minute of such a
// station, far more than the network caching asks for.
std::vector<std::string> BufferArguments() {
    return {"--prefetch-buffer-size=512", "--prefetch-read-size=65536"};
}

InstanceOwner NewInstance(const std::string& audioOutput, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = BaseArguments();
    std::ranges::copy(BufferArguments(), std::back_inserter(arguments));
    if (!audioOutput.empty())
        arguments.push_back("--aout=" + audioOutput);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return InstanceOwner(libvlc_new(static_cast<int>(argv.size()), argv.data()));
}

std::vector<std::string> AudioOutputsOf(libvlc_instance_t* instance) {
    std::vector<std::string> names;
    libvlc_audio_output_t* outputs = libvlc_audio_output_list_get(instance);
    for (const libvlc_audio_output_t* output = outputs; output; output = output->p_next) {
        if (output->psz_name)
            names.emplace_back(output->psz_name);
    }
    libvlc_audio_output_list_release(outputs);
    return names;
}

}  // namespace

VlcPlayerStart CreateVlcPlayer(const VlcPlayerOptions& options) {
    VlcPlayerStart start;
    AudioEnvironment environment = ProbeAudioEnvironment();
    start.audioOutput =
        options.audioOutput.empty() ? ChooseAudioOutput(environment) : options.audioOutput;
    std::unique_ptr<StreamGateway> gateway = StreamGateway::Start();
    if (!gateway) {
        start.error = "the player's loopback gateway could not start";
        return start;
    }
    RefuseUnusedVlcPlugins();
    AnswerLoopbackProxyLookups();
    InstanceOwner instance = NewInstance(start.audioOutput, options.extraArguments);
    if (instance && !start.audioOutput.empty()) {
        // libVLC takes an output it does not have as "none at all" and plays
        // in silence: only its own outputs are asked for.
        const std::vector<std::string> known = AudioOutputsOf(instance.get());
        if (!IsAudioOutputName(start.audioOutput, known)) {
            LogWarning("No libVLC audio output is named \"" + start.audioOutput +
                       "\"; KORVALE_AUDIO_OUTPUT takes one of: " + AudioOutputNames(known));
            environment.requested.clear();
            start.audioOutput = ChooseAudioOutput(environment);
            instance = NewInstance(start.audioOutput, options.extraArguments);
        }
    }
    if (!instance) {
        const char* why = libvlc_errmsg();
        start.error = std::string("libVLC could not start: ") +
                      (why && *why ? why : "check its plugins (vlc-plugin-base) and arguments");
        return start;
    }
    libvlc_set_user_agent(instance.get(), "Korvale", "Korvale/1.0 LibVLC");
    auto audioWatch = std::make_unique<VlcAudioWatch>(instance.get());
    PlayerOwner player(libvlc_media_player_new(instance.get()));
    if (!player) {
        const char* why = libvlc_errmsg();
        start.error = std::string("libVLC could not create a media player: ") +
                      (why && *why ? why : "unknown reason");
        return start;
    }
    try {
        start.player = std::make_unique<VlcPlayer>(std::move(gateway), std::move(instance),
                                                   std::move(audioWatch), std::move(player));
    } catch (const std::system_error& error) {
        start.error = std::string("the player's thread could not start: ") + error.what();
        return start;
    }
    LogInfo("Player started, audio output " +
            (start.audioOutput.empty() ? std::string("of libVLC's choice") : start.audioOutput));
    return start;
}

}  // namespace korvale
