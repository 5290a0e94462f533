// The driver of bench/playback_compare.sh.
//
//   playback_driver serve
//       Serves the loopback station (a 128 kbit/s tone at the pace it plays),
//       prints its address and serves until standard input closes.
//   playback_driver window <url> <seconds>
//       Korvale's window (offscreen), libVLC player and playback monitor over a
//       one-station catalogue: double-clicks the station, prints "playing" and
//       the milliseconds since the double-click once the player plays, keeps
//       playing for <seconds>, then closes the window.
//   playback_driver monitor <url> <seconds>
//       The same without the window: the session, the player and the monitor.
//
// The audio output is KORVALE_AUDIO_OUTPUT, else libVLC's null output "dummy".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QTableView>
#include <QTimer>

#include "audio_stream_server.h"
#include "main_window.h"
#include "media_player.h"
#include "playback_monitor.h"
#include "seed.h"
#include "session.h"
#include "ui_relay.h"
#include "vlc_player.h"

namespace {

using namespace std::chrono_literals;

std::unique_ptr<korvale::MediaPlayer> MakePlayer() {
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

int Serve() {
    korvale::test::AudioStreamServer server;
    std::printf("%s\n", server.Url().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

int Monitor(const std::string& url, int seconds) {
    auto player = MakePlayer();
    if (!player)
        return 1;
    korvale::Session session;
    session.PlayWorkerRun = 1;
    auto monitor = std::make_shared<korvale::TPlayThread>(session, *player, nullptr);
    monitor->Start();
    const auto started = Clock::now();
    session.CurrentUrl = url;
    session.PlayRequestState = korvale::PlayRequest::Play;
    // Watching for the start only; the steady period is left alone.
    for (int i = 0; i < 3000 && player->PlayState() != korvale::wmppsPlaying; ++i)
        std::this_thread::sleep_for(10ms);
    SayPlaying(started);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    session.PlayWorkerRun = 0;
    monitor->WaitFinished(5s);
    return 0;
}

// A data folder holding the seed catalogue with one station at `url`.
std::string PrepareDataFolder(const std::string& url) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvale-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    const std::string folder = pattern + "/";
    if (!korvale::SeedCatalogue(folder))
        return {};
    const std::string list =
        "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n"
        "100001|Tone|Tone|1|2|" +
        url + "|0|1|0|0|2002\n";
    for (const char* name : {"channel_list.txt", "recommend_list.txt"})
        std::ofstream(folder + name, std::ios::binary) << list;
    return folder;
}

int Window(int argc, char** argv, const std::string& url, int seconds) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string folder = PrepareDataFolder(url);
    if (folder.empty())
        return 1;
    auto player = MakePlayer();
    if (!player)
        return 1;
    korvale::Session session;
    session.DataDir = folder;
    session.AppDir = std::string(KORVALE_SOURCE_DIR) + "/resources/skin/app/";
    auto relay = std::make_shared<korvale::UiRelay>();

    korvale::MainWindowParts parts;
    parts.session = &session;
    parts.player = player.get();
    parts.relay = relay;
    parts.makePlayWorker = [&session, &player, relay]() -> std::shared_ptr<korvale::Worker> {
        return std::make_shared<korvale::TPlayThread>(session, *player,
                                                      korvale::TForm1::MakePlayMonitorView(relay));
    };
    int exitCode = 0;
    {
        korvale::TForm1 form(std::move(parts));
        form.show();
        auto* stations = form.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
        stations->setCurrentIndex(stations->model()->index(0, 0));
        const auto started = Clock::now();
        form.DBGridEh1DblClick();

        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (player->PlayState() != korvale::wmppsPlaying)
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
    if (auto monitor = session.PlayWorker.Get())
        monitor->WaitFinished(5s);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve")
        return Serve();
    if ((mode == "window" || mode == "monitor") && argc > 3) {
        const std::string url = argv[2];
        const int seconds = std::atoi(argv[3]);
        return mode == "window" ? Window(argc, argv, url, seconds) : Monitor(url, seconds);
    }
    std::fprintf(stderr, "usage: %s serve | window <url> <seconds> | monitor <url> <seconds>\n",
                 argv[0]);
    return 2;
}
