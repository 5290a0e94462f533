// A station that moved while the window runs: the real start-up
// synchronisation fetches the new lists from a loopback directory server, the
// window takes them, and a double-click plays the new address with the real
// player and monitor, without a restart.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QTableView>
#include <QTest>

#include "audio_stream_server.h"
#include "catalogue_tables.h"
#include "curl_global.h"
#include "fake_directory_server.h"
#include "http_client.h"
#include "playback_monitor.h"
#include "real_player_window.h"
#include "status_text.h"
#include "sync_worker.h"
#include "vlc_player.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::AudioStreamServer;
using test::Child;
using test::Endpoint;

const std::string kPlaying = "正在播放···";

// The station's row as the directory server serves it (no header, LF).
std::string ServedRow(const std::string& url) {
    return "100001|Moved|Moved|1|2|" + url + "|0|900|0|0|2002\n";
}

class RefreshedListEndToEnd : public test::RealPlayerWindowTest {
  protected:
    std::string RecommendedUrl() {
        auto url = form->tables().ADOTable0.FieldByName("url");
        return url.ok() ? *url : std::string();
    }

    std::string Status() const { return Child<QLabel>(*form, "Label2")->text().toStdString(); }

    CurlGlobal curl;
    // Before the client, which closes its connections to it first.
    test::FakeDirectoryServer directory;
    HttpClient client;
};

TEST_F(RefreshedListEndToEnd, TheRunningWindowPlaysTheAddressTheSynchronisationBrought) {
    AudioStreamServer oldHost({AudioStreamServer::Mode::Refuse});
    AudioStreamServer newHost;
    const std::vector<test::StationRow> before = {{"100001", "中国之声", oldHost.Url()}};
    WriteLists(before, before);
    directory.SetList(Endpoint::ChannelList, ServedRow(newHost.Url()));
    directory.SetList(Endpoint::RecommendList, ServedRow(newHost.Url()));
    // Nothing to add: the station has its one address.
    directory.SetFailure(Endpoint::AltList, test::Failure::Status404);

    MainWindowParts parts = RealPlayerParts();
    ASSERT_TRUE(player);
    parts.makeSyncWorker = [this]() -> std::shared_ptr<Worker> {
        return std::make_shared<TMyThread>(session, client, nullptr, directory.Address());
    };
    form = Show(std::move(parts));

    // The window opened the lists on disk; the synchronisation brings the new
    // address and the window takes it while it runs.
    ASSERT_TRUE(test::WaitUntil([&] {
        return RecommendedUrl() == newHost.Url() && session.ListsRefreshed.load() == 0;
    })) << "recommended station at "
        << RecommendedUrl();

    DoubleClickStation(0);
    EXPECT_EQ(session.CurrentUrl.Get(), newHost.Url());
    ASSERT_TRUE(test::WaitUntil([&] {
        return player->URL() == newHost.Url() && player->PlayState() == wmppsPlaying &&
               Status() == kPlaying;
    })) << "status "
        << Status() << ", player at " << player->URL();
    EXPECT_GE(newHost.Connections(), 1);
}

}  // namespace
}  // namespace korvale
