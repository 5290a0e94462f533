// The main window's part in updates: the menu's manual check and the update
// timer that turns a check's result into the prompt or the note, and an
// accepted, downloaded update into the close that installs it.
#include <QAction>
#include <QTimer>

#include "main_window.h"
#include "session.h"
#include "worker.h"

namespace korvale {

void TForm1::ConnectUpdateHandlers() {
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

void TForm1::RestUpdateTimerWhenIdle() {
    auto& s = session();
    // Settled first: whatever the synchronisation wrote before it is seen below.
    if (s.SyncSettled.load() != 1 || updateWindowOpen_ ||
        s.ManualCheckState.load() == ManualCheckPhase::Running ||
        s.UpdateSignal.load() != UpdateNotice::Nothing || s.ListsRefreshed.load() != 0)
        return;
    // Nothing is left that could set what the timer takes; the menu's check
    // starts it again.
    Timer2->stop();
}

void TForm1::N1Click() {
    auto& s = session();
    // The state is taken here, in one step, so that a second click before the
    // checker has started cannot start a second check.
    ManualCheckPhase before = s.ManualCheckState.load();
    if (before == ManualCheckPhase::Running ||
        !s.ManualCheckState.compare_exchange(before, ManualCheckPhase::Running))
        return;
    std::shared_ptr<Worker> checker =
        parts_.makeManualChecker ? parts_.makeManualChecker() : nullptr;
    // Without a checker, or without a thread for it, the menu stays free for
    // the next click.
    if (!checker || !s.ManualChecker.Start(std::move(checker))) {
        s.ManualCheckState = before;
        return;
    }
    if (!Timer2->isActive() && !closeHandled_)
        Timer2->start();
}

void TForm1::Timer2Timer() {
    auto& s = session();
    const UpdateNotice signal = s.UpdateSignal.load();
    if (signal == UpdateNotice::InstallerReady) {
        state_.InstallOnExit = true;
        close();
        return;
    }
    // A result that comes while a prompt or note is open waits for it to close.
    if (signal != UpdateNotice::CheckFinished || updateWindowOpen_)
        return;
    s.UpdateSignal = UpdateNotice::Nothing;
    // A list that failed to download at start silences every result of this run.
    if (s.ChannelListReady.load() != 1 || s.AreaListReady.load() != 1 ||
        s.RecommendListReady.load() != 1) {
        return;
    }
    updateWindowOpen_ = true;
    if (s.NoUpdateFound.load() == 1) {
        s.NoUpdateFound = 0;
        if (parts_.showLatestVersionNote)
            parts_.showLatestVersionNote(*this);
    } else if (parts_.showUpdatePrompt) {
        parts_.showUpdatePrompt(*this);
    }
    updateWindowOpen_ = false;
}

}  // namespace korvale
