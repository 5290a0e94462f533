// The sleep timer: the "定时关闭" menu, the fade over the last half minute,
// then the stop (or the close) and the listener's volume kept for later.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include "log.h"
#include "main_window.h"
#include "media_player.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

// Once a second is enough for the tooltip; the fade steps more often so that
// it sounds even.
constexpr int kSleepTickMs = 1000;
// Once the fade begins, SleepTick switches the tick to this interval; StartSleepTimer starts it
// again at kSleepTickMs, so a new timer always begins with one tick a second.
constexpr int kFadeTickMs = 250;

}  // namespace

// sleepTick_ is made here, so StartSleepTimer and SleepTick need this to run first. The action
// group lets only one length stay checked.
void TForm1::AddSleepMenu() {
    SleepMenu = PopupMenu2->addMenu(QString::fromUtf8("定时关闭"));
    SleepMenu->setObjectName(QStringLiteral("SleepMenu"));
    auto* choices = new QActionGroup(SleepMenu);
    const auto add = [&](const QString& text, const char* name, std::chrono::seconds length) {
        QAction* item = SleepMenu->addAction(text);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        choices->addAction(item);
        // The length is captured by value, so each item starts its own duration; the off item
        // passes 0s, which StartSleepTimer treats as a cancel.
        connect(item, &QAction::triggered, this, [this, length] { StartSleepTimer(length); });
        return item;
    };
    add(QString::fromUtf8("15 分钟"), "Sleep15", 15min);
    add(QString::fromUtf8("30 分钟"), "Sleep30", 30min);
    add(QString::fromUtf8("60 分钟"), "Sleep60", 60min);
    add(QString::fromUtf8("90 分钟"), "Sleep90", 90min);
    SleepOff = add(QString::fromUtf8("关闭"), "SleepOff", 0s);
    SleepOff->setChecked(true);
    SleepMenu->addSeparator();
    SleepQuit = SleepMenu->addAction(QString::fromUtf8("到时退出程序"));
    SleepQuit->setObjectName(QStringLiteral("SleepQuit"));
    SleepQuit->setCheckable(true);
    // Toggled also fires when SetQuitWhenAsleep checks the item from code, so quitWhenAsleep_
    // follows both the menu and that call.
    connect(SleepQuit, &QAction::toggled, this, [this](bool quit) { quitWhenAsleep_ = quit; });
    // The menu's title shows the time left whenever it is opened.
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this] {
        const auto left = SleepRemaining();
        SleepMenu->setTitle(left ? QString::fromUtf8("定时关闭（剩余 %1）")
                                       .arg(QString::fromStdString(RemainingText(*left)))
                                 : QString::fromUtf8("定时关闭"));
    });

    sleepTick_ = new QTimer(this);
    sleepTick_->setObjectName(QStringLiteral("SleepTick"));
    connect(sleepTick_, &QTimer::timeout, this, [this] { SleepTick(); });
}

// Any volume held from an earlier fade is restored first, so a new length or a cancel starts again
// from the listener's volume. For example, the 30-minute item starts the timer for 1800 s and
// ticks once a second.
void TForm1::StartSleepTimer(std::chrono::seconds length) {
    RestoreVolumeAfterSleep();
    if (length <= 0s) {
        sleepTimer_.Cancel();
        sleepTick_->stop();
        SleepOff->setChecked(true);
        LogInfo("Sleep timer off");
    } else {
        sleepTimer_.Start(length, SleepNow());
        sleepTick_->start(kSleepTickMs);
        LogInfo("Sleep timer set to " + std::to_string(length.count()) + " s");
    }
    UpdateTrayToolTip();
}

void TForm1::SetQuitWhenAsleep(bool quit) {
    SleepQuit->setChecked(quit);
}

std::optional<std::chrono::seconds> TForm1::SleepRemaining() const {
    if (!sleepTimer_.Running())
        return std::nullopt;
    return sleepTimer_.Remaining(SleepNow());
}

// When parts_.sleepClock is set, it replaces the real clock for every reading of the timer.
SleepTimer::Clock::time_point TForm1::SleepNow() const {
    return parts_.sleepClock ? parts_.sleepClock() : SleepTimer::Clock::now();
}

QString TForm1::SleepToolTipLine() const {
    const auto left = SleepRemaining();
    if (!left)
        return {};
    return QString::fromUtf8("定时关闭：剩余 %1").arg(QString::fromStdString(RemainingText(*left)));
}

// When the timer is due, it is cancelled and the menu goes back to off; only then does the tick
// either close the window or stop the station.
void TForm1::SleepTick() {
    const auto now = SleepNow();
    if (sleepTimer_.Due(now)) {
        sleepTimer_.Cancel();
        sleepTick_->stop();
        SleepOff->setChecked(true);
        if (quitWhenAsleep_) {
            LogInfo("Sleep timer due: closing");
            RestoreVolumeAfterSleep();
            close();
            return;
        }
        LogInfo("Sleep timer due: stopping playback");
        // The player stays silent while it stops; the next start gets the
        // listener's volume back.
        if (player() && !state_.Muted) {
            // Only the first silencing or fade step reads the volume. Later steps keep that
            // reading rather than a faded one, so RestoreVolumeAfterSleep returns the listener's
            // level.
            if (!sleepVolume_)
                sleepVolume_ = player()->Volume();
            player()->SetVolume(0);
        }
        if (state_.IsPlaying)
            StopStation();
        UpdateTrayToolTip();
        return;
    }
    // A muted player is left alone, and its volume is neither read nor faded.
    if (sleepTimer_.Fading(now) && player() && !state_.Muted) {
        if (!sleepVolume_)
            sleepVolume_ = player()->Volume();
        // VolumeAt works from the volume kept before the fade, not from the current faded one.
        player()->SetVolume(sleepTimer_.VolumeAt(*sleepVolume_, now));
        if (sleepTick_->interval() != kFadeTickMs)
            sleepTick_->setInterval(kFadeTickMs);
    }
    UpdateTrayToolTip();
}

void TForm1::RestoreVolumeAfterSleep() {
    // Exchanging clears the kept volume, so it is restored at most once; without a player, or
    // while muted, it is dropped.
    const auto volume = std::exchange(sleepVolume_, std::nullopt);
    if (volume && player() && !state_.Muted)
        player()->SetVolume(*volume);
}

}  // namespace korvale
