/*
 * Sets up the fixture for main window tests. SetUp points the session at the fixture's data folder
 * and at the source tree's skin folder. Parts gives each window the session, the relay and a
 * message callback that records instead of showing. AddLoopingWorkers can then replace the three
 * worker factories, and Show builds and shows the form from those parts.
 */
#include "window_test.h"

#include "seed.h"
#include "window_test_parts.h"

namespace korvale::test {

void WindowTest::SetUp() {
    session.DataDir = data.Slashed();
    session.AppDir = std::string(KORVALE_SOURCE_DIR) + "/resources/skin/app/";
}

void WindowTest::Seed() {
    ASSERT_TRUE(SeedCatalogue(data.Slashed()).ok());
}

MainWindowParts WindowTest::Parts() {
    MainWindowParts parts;
    parts.session = &session;
    parts.relay = relay;
    // Text and offset are pushed together, so messages[i] and offsets[i] always describe the same
    // call.
    parts.showMessage = [this](QWidget*, std::optional<QPoint> at, const QString& text) {
        messages.push_back(text.toStdString());
        offsets.push_back(at);
    };
    return parts;
}

void WindowTest::AddLoopingWorkers(MainWindowParts& parts) {
    const auto looping = [this](State& run) {
        auto worker = std::make_shared<LoopingWorker>(session, run);
        loopingWorkers.push_back(worker);
        return worker;
    };
    parts.makeSyncWorker = [this, looping] { return looping(session.SyncWorkerRun); };
    parts.makePlayWorker = [this, looping] { return looping(session.PlayWorkerRun); };
    parts.makeLogoWorker = [this, looping] {
        // Only the logo factory sets its run flag before making the worker; the sync and play
        // factories use their flags as the session holds them.
        session.LogoWorkerRun = 1;
        return looping(session.LogoWorkerRun);
    };
}

std::unique_ptr<TForm1> WindowTest::Show(MainWindowParts parts) {
    auto form = std::make_unique<TForm1>(std::move(parts));
    form->show();
    return form;
}

std::string WindowTest::LastMessage() const {
    return messages.empty() ? std::string() : messages.back();
}

}  // namespace korvale::test
