// The driver of bench/playback_compare.sh.
//
//   playback_driver window <url> <seconds> [alternative ...]
//       Korvale's window (offscreen), libVLC player and playback monitor over a
//       one-station catalogue whose station has the list address <url> and the
//       alternative addresses given: double-clicks the station, prints
//       "playing" and the milliseconds since the double-click once the player
//       plays, keeps playing for <seconds>, then closes the window.
//       With --primed=<address> first, the list starts with another station at
//       that address, which the window primes at its start the way it primes
//       the first recommended station; the double-click on the station
//       measured comes once that has played, and the station plays when the
//       player plays an address other than the primed one.
//   playback_driver monitor <url> <seconds>
//       The same without the window: the session, the player and the monitor.
//
// The audio output is KORVALE_AUDIO_OUTPUT, else libVLC's null output "dummy".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTableView>
#include <QTimer>

#include "alt_address_book.h"
#include "data_files.h"
#include "health_outcomes.h"
#include "health_store.h"
#include "log.h"
#include "main_window.h"
#include "media_player.h"
#include "playback_monitor.h"
#include "seed.h"
#include "session.h"
#include "ui_relay.h"
#include "vlc_player.h"

namespace {

using namespace std::chrono_literals;

std::shared_ptr<korvale::MediaPlayer> MakePlayer() {
    korvale::VlcPlayerOptions options;
    const char* requested = std::getenv("KORVALE_AUDIO_OUTPUT");
    options.audioOutput = requested && *requested ? requested : "dummy";
    korvale::VlcPlayerStart start = korvale::CreateVlcPlayer(options);
    if (!start.player)
        std::fprintf(stderr, "%s\n", start.error.c_str());
    return std::move(start.player);
}

using Clock = std::chrono::steady_clock;

// "playing" and the time from the start action (the double-click, or the
// play request) until the player plays.
void SayPlaying(Clock::time_point started) {
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    std::printf("playing %lld\n", static_cast<long long>(took.count()));
    std::fflush(stdout);
}

int Monitor(const std::string& url, int seconds) {
    auto player = MakePlayer();
    if (!player)
        return 1;
    korvale::Session session;
    session.PlayWorkerRun = korvale::RunFlag::Run;
    (void)session.PlayWorker.Start(
        std::make_shared<korvale::TPlayThread>(session, player, nullptr));
    const auto started = Clock::now();
    session.CurrentUrl = url;
    session.PlayRequestState = korvale::PlayRequest::Play;
    // Watching for the start only; the steady period is left alone.
    for (int i = 0; i < 3000 && player->PlayState() != korvale::wmppsPlaying; ++i)
        std::this_thread::sleep_for(10ms);
    SayPlaying(started);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    session.PlayWorkerRun = korvale::RunFlag::AskedToStop;
    korvale::JoinWorkers(session);
    return 0;
}

// A data folder holding the seed catalogue with the station at `url`, with
// `alternatives` as its alternative addresses, after a station at `primed`
// when that is given.
std::string PrepareDataFolder(const std::string& url, const std::vector<std::string>& alternatives,
                              const std::string& primed) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvale-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    const std::string folder = pattern + "/";
    if (!korvale::SeedCatalogue(folder))
        return {};
    std::string list =
        "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n";
    if (!primed.empty())
        list += "100002|Primed|Primed|1|2|" + primed + "|0|1|0|0|2002\n";
    list += "100001|Tone|Tone|1|2|" + url + "|0|1|0|0|2002\n";
    for (const char* name : {"channel_list.txt", "recommend_list.txt"})
        std::ofstream(folder + name, std::ios::binary) << list;
    std::string alt = "id|url\r\n";
    for (const auto& address : alternatives)
        alt += "100001|" + address + "\n";
    std::ofstream(folder + std::string(korvale::kAltListFile), std::ios::binary) << alt;
    return folder;
}

int Window(int argc, char** argv, const std::string& url, int seconds,
           const std::vector<std::string>& alternatives, const std::string& primed) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string folder = PrepareDataFolder(url, alternatives, primed);
    if (folder.empty())
        return 1;
    auto player = MakePlayer();
    if (!player)
        return 1;
    korvale::Session session;
    session.DataDir = folder;
    session.AppDir = std::string(KORVALE_SOURCE_DIR) + "/resources/skin/app/";
    auto relay = std::make_shared<korvale::UiRelay>();
    // Wired as the program wires them: the outcomes recorded, the window's
    // copy of the alternative addresses handed to the monitor.
    auto health = std::make_shared<korvale::HealthStore>(
        korvale::FileIn(folder, korvale::kStationHealthFile));
    auto outcomes = korvale::MakeHealthOutcomes(health);
    auto book = std::make_shared<korvale::AltAddressBook>();

    korvale::MainWindowParts parts;
    parts.session = &session;
    parts.health = health;
    parts.alternatives = book;
    parts.player = player.get();
    parts.relay = relay;
    parts.makePlayWorker = [&session, player, relay, outcomes,
                            book]() -> std::shared_ptr<korvale::Worker> {
        korvale::PlayMonitorSources sources;
        sources.outcomes = outcomes;
        sources.alternatives = [book](const std::string& id) { return book->For(id); };
        return std::make_shared<korvale::TPlayThread>(session, player,
                                                      korvale::TForm1::MakePlayMonitorView(relay),
                                                      korvale::PlayMonitorTiming{}, sources);
    };
    int exitCode = 0;
    {
        korvale::TForm1 form(std::move(parts));
        // No synchronisation runs here: the window is as it is once the
        // program's has ended, its update timer at rest.
        session.SyncSettled = 1;
        form.show();
        auto* stations = form.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
        stations->setCurrentIndex(stations->model()->index(primed.empty() ? 0 : 1, 0));
        Clock::time_point started;
        QTimer watch;
        // The listener picks the station once the start-up priming has
        // settled (played, or at most 10 s); the station plays when the
        // player plays an address other than the primed one.
        const auto shown = Clock::now();
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const bool playing = player->PlayState() == korvale::wmppsPlaying;
            if (started == Clock::time_point{}) {
                if (!primed.empty() && !playing && Clock::now() - shown < 10s)
                    return;
                started = Clock::now();
                form.DBGridEh1DblClick();
                return;
            }
            if (!playing || (!primed.empty() && player->URL() == primed))
                return;
            watch.stop();
            SayPlaying(started);
            QTimer::singleShot(std::chrono::seconds(seconds), &form, [&form] { form.close(); });
        });
        watch.start(10);
        QObject::connect(&form, &korvale::TForm1::closed, &app, &QApplication::quit,
                         Qt::QueuedConnection);
        exitCode = QApplication::exec();
    }
    korvale::JoinWorkers(session);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's log lines on standard error, where the bench keeps them.
    korvale::LogOptions log;
    log.alsoToStandardError = true;
    (void)korvale::OpenLog(log);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string primed;
    constexpr std::string_view kPrimed = "--primed=";
    if (args.size() > 1 && args[1].starts_with(kPrimed)) {
        primed = args[1].substr(kPrimed.size());
        args.erase(args.begin() + 1);
    }
    const std::string mode = args.empty() ? "" : args[0];
    if ((mode == "window" || mode == "monitor") && args.size() > 2) {
        const std::string url = args[1];
        const int seconds = std::atoi(args[2].c_str());
        if (mode == "monitor")
            return Monitor(url, seconds);
        return Window(argc, argv, url, seconds,
                      std::vector<std::string>(args.begin() + 3, args.end()), primed);
    }
    std::fprintf(stderr,
                 "usage: %s window [--primed=<address>] <url> <seconds> [alternative ...]"
                 " | monitor <url> <seconds>\n",
                 argv[0]);
    return 2;
}
