// The song title a station announces, shown by the window: the real player
// and playback monitor against a loopback station that sends titles.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QFontInfo>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "elided_label.h"
#include "icy_stream_server.h"
#include "playback_monitor.h"
#include "real_player_window.h"
#include "title_history.h"
#include "vlc_player.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::Child;
using test::IcyStreamServer;

// Turns a UTF-8 literal into a QString for comparison with widget text.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Two loopback stream servers back the two catalogue rows: titled announces the titles a test sets
// with SetTitle, untitled is the second station; playback goes through the real player, not a
// recording one.
class NowPlaying : public test::RealPlayerWindowTest {
  protected:
    void Open() {
        OpenWithRealPlayer(
            {{"100001", "中国之声", titled.Url()}, {"100002", "经济之声", untitled.Url()}});
        ASSERT_TRUE(form);
    }
    void PlayRow(int row) { DoubleClickStation(row); }

    ElidedLabel* Title() const { return Child<ElidedLabel>(*form, "NowPlayingLabel"); }
    QString TrayTip() const {
        return form->findChild<QSystemTrayIcon*>(QStringLiteral("CoolTrayIcon1"))->toolTip();
    }
    // Waits on the tooltip, which holds the whole title, because the label's text may be elided.
    bool WaitForTitle(const QString& title) {
        return test::WaitUntil([&] { return Title()->toolTip() == title; });
    }

    IcyStreamServer titled;
    IcyStreamServer untitled;
};

TEST_F(NowPlaying, ShowsTheTitleUnderTheStationsNameElidedWithTheWholeAsTooltip) {
    titled.SetTitle("周杰伦 - 稻香");
    Open();
    EXPECT_EQ(Title()->text(), QString());
    PlayRow(0);
    ASSERT_TRUE(WaitForTitle(U("周杰伦 - 稻香"))) << Title()->toolTip().toStdString();
    EXPECT_EQ(Title()->text(), U("周杰伦 - 稻香"));
    EXPECT_EQ(titled.Connections(), 1);  // audio and titles on one connection
    EXPECT_TRUE(Title()->isVisible());
    const QLabel* name = Child<QLabel>(*form, "Label4");
    EXPECT_GE(Title()->y(), name->y() + name->height());  // under the name
    EXPECT_LT(QFontInfo(Title()->font()).pixelSize(), QFontInfo(name->font()).pixelSize());
    // The tray tip's lines: the program's name, the station, the title, then the status.
    const QString tip = U("Korvale 网络收音机\n中国之声\n周杰伦 - 稻香\n正在播放···");
    EXPECT_TRUE(test::WaitUntil([&] { return TrayTip() == tip; })) << TrayTip().toStdString();
    // The song record keeps it with the station.
    const auto heard = form->Titles().Titles();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().title, "周杰伦 - 稻香");
    EXPECT_EQ(heard.front().station, "中国之声");

    const QString longTitle =
        U("周杰伦 - 稻香 (现场版) 二零零八年世界巡回演唱会台北站完整收录 Live Recording");
    titled.SetTitle(longTitle.toStdString());
    ASSERT_TRUE(WaitForTitle(longTitle));
    EXPECT_TRUE(Title()->text().endsWith(U("…"))) << Title()->text().toStdString();
    EXPECT_TRUE(longTitle.startsWith(Title()->text().chopped(1)));
    EXPECT_LE(Title()->fontMetrics().horizontalAdvance(Title()->text()), Title()->width());
    EXPECT_TRUE(TrayTip().contains(longTitle));

    // Pressed while playing, RzShapeButton1 stops, and the label, its tooltip and the title in the
    // tray tip are cleared.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton1"), Qt::LeftButton);
    EXPECT_EQ(Title()->text(), QString());
    EXPECT_EQ(Title()->toolTip(), QString());
    EXPECT_FALSE(TrayTip().contains(longTitle));
}

TEST_F(NowPlaying, AStationWithoutTitlesShowsNothingThere) {
    titled.SetTitle("First Song");
    Open();
    PlayRow(0);
    ASSERT_TRUE(WaitForTitle(U("First Song")));
    // Row 1's server sends no title, so the title left by row 0 has to clear once the second
    // station plays.
    PlayRow(1);
    ASSERT_TRUE(test::WaitUntil(
        [&] { return player->URL() == untitled.Url() && player->PlayState() == wmppsPlaying; }));
    // The status timer refreshes the title with the status line.
    EXPECT_TRUE(test::WaitUntil([&] {
        return TrayTip() == U("Korvale 网络收音机\n经济之声\n正在播放···");
    })) << TrayTip().toStdString();
    EXPECT_EQ(Title()->text(), QString());
}

}  // namespace
}  // namespace korvale
