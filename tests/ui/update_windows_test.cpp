// Updates through the real window on the offscreen platform: the manual check
// against the loopback server, the update timer, the prompt and the note, the
// download dialog, the signature check and the close that installs.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "account_file.h"
#include "captured_log.h"
#include "child_lookup.h"
#include "curl_global.h"
#include "dialog_driver.h"
#include "download_dialog.h"
#include "fake_directory_server.h"
#include "http_client.h"
#include "installer_check.h"
#include "installer_script.h"
#include "latest_version_note.h"
#include "main_window.h"
#include "manual_check.h"
#include "protocol.h"
#include "seed.h"
#include "session.h"
#include "signing_keys.h"
#include "temp_dir.h"
#include "ui_relay.h"
#include "update_prompt_window.h"
#include "update_wiring.h"
#include "varied_bytes.h"
#include "window_test.h"
#include "worker.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::Child;
using test::DialogDriver;
using test::Endpoint;
using test::Failure;
using test::FindChild;

// Bounds the download, the five-second wait of a check whose server is unknown, and each worker's
// finish in TearDown.
constexpr int kPatienceMs = 20000;
constexpr const char* kInstallerLocation = "setup/korvale-7002.exe";

class Updates : public test::WindowTest {
  protected:
    // By default every check finds an installer of 600 * 1024 = 614400 bytes, signed with the test
    // keys the window is given.
    void SetUp() override {
        test::WindowTest::SetUp();
        Seed();
        server.SetInstallerLocation(kInstallerLocation);
        SetInstaller(test::VariedBytes(600 * 1024));
    }

    void TearDown() override {
        // The window goes first, so its close can end the workers. Each checker and looping worker
        // must then finish within kPatienceMs, or the test fails.
        form.reset();
        for (const auto& worker : workers)
            EXPECT_TRUE(worker->WaitFinished(std::chrono::milliseconds(kPatienceMs)));
        for (const auto& worker : loopingWorkers)
            EXPECT_TRUE(worker->WaitFinished(std::chrono::milliseconds(kPatienceMs)));
    }

    // The bytes are kept for comparison with the download. The signature record is made from the
    // same bytes, so it matches until a test replaces it.
    void SetInstaller(const std::string& bytes) {
        installer = bytes;
        server.SetInstaller(bytes);
        server.SetInstallerSignature(keys.SignatureRecord(bytes));
    }

    // The window wired the way the program entry wires it, with the test's
    // server, client, key and script starter.
    void Create() {
        MainWindowParts parts = Parts();
        // The recording hook stays in the chain. Each message also notes the manual-check phase at
        // that moment, which shows whether the checker was still waiting while the message was up.
        parts.showMessage = [this, record = parts.showMessage](
                                QWidget* owner, std::optional<QPoint> at, const QString& text) {
            record(owner, at, text);
            stateAtMessage.push_back(session.ManualCheckState.load());
        };
        AddLoopingWorkers(parts);
        // The wrappers below capture the hooks this call sets, so they must come after it. The
        // script starter only records the script and reports success, and installedBySystem is
        // read here, so a test must set it before Create.
        WireUpdates(parts, {.session = &session,
                            .relay = relay,
                            .client = &client,
                            .directoryServer = server.Address(),
                            .releaseKey = keys.PublicKey(),
                            .startScript =
                                [this](const std::string& script) {
                                    startedScripts.push_back(script);
                                    return true;
                                },
                            .installed = [this](const Status& status) { installed = status; },
                            .installedBySystem = installedBySystem});
        // Counted, and the checkers kept for the end of the test.
        parts.makeManualChecker = [this, make = parts.makeManualChecker] {
            // Each checker is kept so TearDown can wait for it even after the window has let it
            // go.
            ++checkersMade;
            std::shared_ptr<Worker> checker = make();
            workers.push_back(checker);
            return checker;
        };
        parts.showUpdatePrompt = [this, show = parts.showUpdatePrompt](TForm1& owner) {
            show(owner);
            // Counted only after show returns, so a wait on promptsShown also waits out what the
            // prompt started, such as a download and its message.
            ++promptsShown;
        };
        parts.showLatestVersionNote = [this, show = parts.showLatestVersionNote](TForm1& owner) {
            show(owner);
            ++notesShown;
        };
        form = Show(std::move(parts));
    }

    // The download dialog, once the first download has made it.
    tform6* Downloads() const { return FindChild<tform6>(*form, "tform6"); }

    static bool WaitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, kPatienceMs);
    }

    // Lets the update timer tick `n` more times.
    bool TimerTicks(int n) {
        // The spy only counts ticks from this call on, so earlier ticks don't count toward n.
        QSignalSpy ticks(Child<QTimer>(*form, "Timer2"), &QTimer::timeout);
        return WaitFor([&] { return ticks.count() >= n; });
    }

    bool CheckEnded() {
        return WaitFor(
            [this] { return session.ManualCheckState.load() == ManualCheckPhase::Ended; });
    }

    // Server and client first: the client closes its connections before the
    // server stops.
    CurlGlobal curl;
    test::FakeDirectoryServer server;
    HttpClient client;
    // Signs the served installer; its public key is what WireUpdates gives the window as the
    // release key.
    test::SigningKeys keys;
    std::vector<std::shared_ptr<Worker>> workers;
    std::unique_ptr<TForm1> form;
    DialogDriver driver;

    std::string installer;
    std::vector<ManualCheckPhase> stateAtMessage;
    std::vector<std::string> startedScripts;
    // Starts as an error, so a test that expects ok() fails unless the close really ran the
    // install hook.
    Status installed = Status::Error("not run");
    int checkersMade = 0;
    // False here means a copy not installed by a package manager; one test sets it to true.
    std::optional<bool> installedBySystem = false;
    int promptsShown = 0;
    int notesShown = 0;
};

TEST_F(Updates, AManualCheckThatFindsAnInstallerShowsThePrompt) {
    Create();
    session.ServerKnown = 1;  // as the start-up worker leaves it
    bool looked = false;
    // The handler checks the prompt while it is open, then chooses later with the tick left on. As
    // in the "later, reminders left off" case below, that leaves no marker.
    driver.On<TForm2>([&](TForm2& prompt) {
        looked = true;
        EXPECT_EQ(prompt.windowTitle(), QString::fromUtf8("升级提示"));
        EXPECT_EQ(prompt.size(), QSize(213, 103));
        EXPECT_EQ(Child<QLabel>(prompt, "Label1")->text(),
                  QString::fromUtf8("程序已有新的版本，是否升级？"));
        EXPECT_EQ(Child<QCheckBox>(prompt, "CheckBox1")->text(), QString::fromUtf8("不再提醒"));
        EXPECT_EQ(Child<QPushButton>(prompt, "Button1")->text(), QString::fromUtf8("立即升级"));
        EXPECT_EQ(Child<QPushButton>(prompt, "Button2")->text(), QString::fromUtf8("以后再说"));
        // Without the marker, "不再提醒" starts ticked.
        EXPECT_TRUE(Child<QCheckBox>(prompt, "CheckBox1")->isChecked());
        // Already Nothing while the prompt is open, because building the prompt takes the signal,
        // as PromptButtons shows.
        EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
        // The grabbed prompt must be pure yellow at (200, 50). The mask leaves out the top-left
        // and bottom-right corner pixels of the 213 by 103 window but keeps the middle of its top
        // edge.
        EXPECT_EQ(prompt.grab().toImage().pixelColor(200, 50), QColor(255, 255, 0));
        EXPECT_FALSE(prompt.mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(prompt.mask().contains(QPoint(212, 102)));
        EXPECT_TRUE(prompt.mask().contains(QPoint(106, 0)));
        EXPECT_TRUE(prompt.isModal());
        QTest::mouseClick(Child<QPushButton>(prompt, "Button2"), Qt::LeftButton);
    });
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return promptsShown == 1; }));

    EXPECT_TRUE(looked);
    EXPECT_EQ(notesShown, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(ReminderMarkerExists(session.DataDir));
    EXPECT_EQ(session.ManualCheckState.load(), ManualCheckPhase::Ended);
    EXPECT_EQ(session.UpdateUrl.Get(), "http://" + server.Address() + "/" + kInstallerLocation);
    EXPECT_EQ(driver.Unexpected(), 0);
}

// A packaged copy still goes through the counted prompt hook but shows a message in place of the
// prompt. The close afterwards must start no script and leave InstallOnExit false.
TEST_F(Updates, APackagedCopyTellsOfTheNewVersionAndLeavesTheUpdateToThePackageManager) {
    installedBySystem = true;
    Create();
    session.ServerKnown = 1;
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return promptsShown == 1; }));

    // A message instead of the prompt: nothing to download, nothing to install.
    EXPECT_EQ(messages, std::vector<std::string>{kUpdateThroughPackageManager});
    EXPECT_EQ(driver.Unexpected(), 0);
    EXPECT_EQ(Downloads(), nullptr);
    form->close();
    EXPECT_TRUE(startedScripts.empty());
    EXPECT_FALSE(form->state().InstallOnExit);
}

TEST_F(Updates, AManualCheckThatFindsNothingShowsTheNote) {
    // With no location the server offers no installer, so the check ends in the note.
    server.SetInstallerLocation(std::nullopt);
    Create();
    session.ServerKnown = 1;
    driver.On<TForm7>([&](TForm7& note) {
        EXPECT_EQ(note.windowTitle(), QString::fromUtf8("升级提示"));
        EXPECT_EQ(Child<QLabel>(note, "Label1")->text(), QString::fromUtf8("当前已是最新版本"));
        EXPECT_EQ(Child<QPushButton>(note, "Button1")->text(), QString::fromUtf8("确定"));
        EXPECT_TRUE(note.windowFlags() & Qt::WindowCloseButtonHint);
        // The flag is already cleared by the time the note is open.
        EXPECT_EQ(session.NoUpdateFound.load(), 0);
        QTest::mouseClick(Child<QPushButton>(note, "Button1"), Qt::LeftButton);
    });
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return notesShown == 1; }));
    EXPECT_EQ(promptsShown, 0);
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
    EXPECT_EQ(driver.Unexpected(), 0);
}

// ServerKnown is set but SyncSettled is not, so the timer must keep running; two observed ticks
// prove it.
TEST_F(Updates, TheUpdateTimerRestsOnceNothingCanComeAndAManualCheckWakesIt) {
    server.SetInstallerLocation(std::nullopt);
    Create();
    session.ServerKnown = 1;
    auto* timer = Child<QTimer>(*form, "Timer2");
    // While the synchronisation may still bring a result, the timer ticks.
    ASSERT_TRUE(TimerTicks(2));
    EXPECT_TRUE(timer->isActive());

    // A result that came before the synchronisation ended is taken first.
    session.UpdateSignal = UpdateNotice::CheckFinished;
    // The pending result and the note's handler are in place before SyncSettled is set. The result
    // is therefore shown as the note, which closes itself, before the timer stops.
    session.NoUpdateFound = 1;
    driver.On<TForm7>([](TForm7& note) {
        QTest::mouseClick(Child<QPushButton>(note, "Button1"), Qt::LeftButton);
    });
    session.SyncSettled = 1;
    ASSERT_TRUE(WaitFor([&] { return !timer->isActive(); }));
    EXPECT_EQ(notesShown, 1);
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);

    // The menu's check starts it again until its result has been shown.
    Child<QAction>(*form, "N1")->trigger();
    // Checked straight after the trigger, so the menu's check restarts the timer at once. The
    // timer stops again after the second note has been shown.
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(WaitFor([&] { return notesShown == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !timer->isActive(); }));
    EXPECT_EQ(session.ManualCheckState.load(), ManualCheckPhase::Ended);
    EXPECT_EQ(driver.Unexpected(), 0);
}

TEST_F(Updates, AManualCheckWhileTheServerIsUnknownGivesUpAfterAboutFiveSeconds) {
    Create();  // the start-up worker never learns the server here
    const auto started = std::chrono::steady_clock::now();
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_EQ(session.ManualCheckState.load(), ManualCheckPhase::Running);
    Child<QAction>(*form, "N1")->trigger();  // a check is running: nothing happens
    ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
    const auto waited = std::chrono::steady_clock::now() - started;

    // About five seconds; 4900 ms leaves 100 ms of slack.
    EXPECT_GE(waited, 4900ms);
    EXPECT_EQ(messages, std::vector<std::string>{"升级服务暂不可用"});
    // The checker waits while its message is up.
    EXPECT_EQ(stateAtMessage, std::vector<ManualCheckPhase>{ManualCheckPhase::Running});
    ASSERT_TRUE(CheckEnded());
    // The second trigger while Running made no new checker.
    EXPECT_EQ(checkersMade, 1);
    // The server was never asked, since the checker gave up without ever learning where it is.
    EXPECT_EQ(server.Requests().size(), 0u);

    // A later click starts a new check.
    session.ServerKnown = 1;
    driver.On<TForm2>([](TForm2& prompt) { Child<QPushButton>(prompt, "Button2")->click(); });
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return promptsShown == 1; }));
    // The later click made a second checker instead of reusing the ended one.
    EXPECT_EQ(checkersMade, 2);
}

TEST_F(Updates, AResultIsDroppedWhileAListFailedToDownload) {
    Create();
    session.ServerKnown = 1;  // as the start-up worker leaves it
    // With ChannelListReady at 0, the result is dropped. The signal goes back to Nothing with no
    // prompt or note, and later ticks show none either.
    session.ChannelListReady = 0;
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_TRUE(CheckEnded());
    ASSERT_TRUE(WaitFor([&] { return session.UpdateSignal.load() == UpdateNotice::Nothing; }));
    // A few more ticks of the timer show nothing either.
    ASSERT_TRUE(TimerTicks(3));
    EXPECT_EQ(driver.Seen(), 0);
    EXPECT_EQ(promptsShown + notesShown, 0);

    // The same for a result of the start-up worker, with each of the flags.
    for (Flag* flag : {&session.AreaListReady, &session.RecommendListReady}) {
        // All three flags are set back to 1 before one is cleared, so each pass has exactly one
        // list missing.
        session.ChannelListReady = 1;
        session.AreaListReady = 1;
        session.RecommendListReady = 1;
        *flag = 0;
        // A result set directly, as the start-up worker would leave it, must be dropped the same
        // way.
        session.UpdateSignal = UpdateNotice::CheckFinished;
        ASSERT_TRUE(WaitFor([&] { return session.UpdateSignal.load() == UpdateNotice::Nothing; }));
    }
    ASSERT_TRUE(TimerTicks(2));
    EXPECT_EQ(driver.Seen(), 0);
}

TEST_F(Updates, AnAcceptedUpdateIsDownloadedCheckedAndInstalledAtClose) {
    // A favourites file that must reappear, byte for byte, as favor_list.old once the download is
    // accepted.
    data.Write("favor_list.txt", "id\r\n0\r\n100002\r\n100007\r\n");
    // With the marker present, the prompt opens with the tick clear, and accepting leaves the
    // marker in place.
    ASSERT_TRUE(CreateReminderMarker(session.DataDir).ok());
    Create();
    session.ServerKnown = 1;
    QSignalSpy closed(form.get(), &TForm1::closed);
    driver.On<TForm2>([](TForm2& prompt) {
        EXPECT_FALSE(Child<QCheckBox>(prompt, "CheckBox1")->isChecked());
        QTest::mouseClick(Child<QPushButton>(prompt, "Button1"), Qt::LeftButton);
    });
    driver.On<tform6>([](tform6& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("升级程序下载"));
        EXPECT_EQ(Child<QLabel>(dialog, "lblDesc")->text(), QString::fromUtf8("正在下载：apk.exe"));
        EXPECT_EQ(Child<QPushButton>(dialog, "btnCancel")->text(), QString::fromUtf8("取消升级"));
    });
    Child<QAction>(*form, "N1")->trigger();
    // Accepting downloads the installer, checks it and then closes the window; the wait ends on
    // the closed signal.
    ASSERT_TRUE(WaitFor([&] { return closed.count() == 1; }));

    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::InstallerReady);
    EXPECT_TRUE(form->state().InstallOnExit);
    EXPECT_TRUE(data.Read("apk.exe") == installer);
    EXPECT_EQ(data.Read("favor_list.old"), "id\r\n0\r\n100002\r\n100007\r\n");
    EXPECT_TRUE(ReminderMarkerExists(session.DataDir));
    EXPECT_TRUE(messages.empty());
    tform6* downloads = Downloads();
    ASSERT_NE(downloads, nullptr);
    // 614400 bytes shown as 600.00KB means the dialog counts 1024 bytes to a KB.
    EXPECT_EQ(Child<QLabel>(*downloads, "lblProgress")->text(),
              QString::fromUtf8("600.00KB / 600.00KB"));
    EXPECT_EQ(Child<QProgressBar>(*downloads, "ProgressBar1")->value(),
              Child<QProgressBar>(*downloads, "ProgressBar1")->maximum());
    // The close wrote the launch script and started it.
    EXPECT_TRUE(installed.ok()) << installed.message();
    EXPECT_EQ(data.Read("update.sh"), ShellInstallerScript(session.DataDir));
    // DataDir ends in a slash, so appending the name gives the script's full path. The script was
    // only recorded, not run.
    EXPECT_EQ(startedScripts, std::vector<std::string>{session.DataDir + "update.sh"});
    EXPECT_EQ(driver.Unexpected(), 0);
}

// Two passes: a signature made by other keys, then no signature at all. The window made in the
// first pass stays for the second, which shows the program goes on after a rejection.
TEST_F(Updates, AnInstallerWithoutAValidSignatureIsRemovedAndTheProgramGoesOn) {
    test::SigningKeys strangers;
    driver.On<TForm2>([](TForm2& prompt) { Child<QPushButton>(prompt, "Button1")->click(); });
    driver.On<tform6>([](tform6&) {});  // the download runs to its end
    for (const std::optional<std::string>& signature :
         {std::optional<std::string>(strangers.SignatureRecord(installer)),
          std::optional<std::string>()}) {
        SCOPED_TRACE(signature ? "wrong signature" : "no signature");
        server.SetInstallerSignature(signature);
        // An older download is planted before each pass and must be gone after it, so a rejected
        // installer also removes whatever apk.exe was there.
        data.Write("apk.exe", "an older download");
        messages.clear();
        promptsShown = 0;
        if (!form) {
            Create();
            session.ServerKnown = 1;
        }
        QSignalSpy closed(form.get(), &TForm1::closed);
        Child<QAction>(*form, "N1")->trigger();
        ASSERT_TRUE(WaitFor([&] { return promptsShown == 1; }));

        EXPECT_EQ(messages, std::vector<std::string>{"升级文件校验失败"});
        EXPECT_FALSE(data.Exists("apk.exe"));
        EXPECT_FALSE(data.Exists("favor_list.old"));
        // Two more ticks without a close show that the rejection left nothing to install.
        ASSERT_TRUE(TimerTicks(2));
        EXPECT_EQ(closed.count(), 0);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
        EXPECT_FALSE(form->state().InstallOnExit);
    }
    EXPECT_EQ(driver.Unexpected(), 0);
    form.reset();
    EXPECT_FALSE(data.Exists("update.sh"));
    EXPECT_TRUE(startedScripts.empty());
}

TEST_F(Updates, ACancelledDownloadKeepsTheProgramAndItsFavourites) {
    // The server never answers the installer request, so only the cancel can end the download.
    server.SetFailure(Endpoint::Installer, Failure::Hang);
    Create();
    session.ServerKnown = 1;
    driver.On<TForm2>([](TForm2& prompt) { Child<QPushButton>(prompt, "Button1")->click(); });
    driver.On<tform6>([&](tform6& dialog) {
        // Cancel once the request is under way.
        ASSERT_TRUE(server.WaitForRequests("/setup/", 1, std::chrono::milliseconds(kPatienceMs)));
        QTest::mouseClick(Child<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
    });
    const auto started = std::chrono::steady_clock::now();
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return promptsShown == 1; }));
    // The whole flow returns within 10 s while the server still hangs, so the cancel does not wait
    // for the request to end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // Released after the checks, so the hung request can end and the server can stop.
    server.ReleaseHangs();

    EXPECT_EQ(messages, std::vector<std::string>{"下载已取消"});
    tform6* downloads = Downloads();
    ASSERT_NE(downloads, nullptr);
    // The cancelled worker must still finish on its own; only then is the absence of apk.exe
    // final.
    ASSERT_TRUE(downloads->DownloadThread->WaitFinished(std::chrono::milliseconds(kPatienceMs)));
    EXPECT_FALSE(data.Exists("apk.exe"));
    EXPECT_FALSE(data.Exists("favor_list.old"));
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Updates, AFailedDownloadSaysSoAndKeepsTheProgramAndItsFavourites) {
    test::CapturedLog log;
    // A 404 rather than a hang: the download ends by itself with a failure, not through the
    // listener's cancel.
    server.SetFailure(Endpoint::Installer, Failure::Status404);
    Create();
    session.ServerKnown = 1;
    driver.On<TForm2>([](TForm2& prompt) { Child<QPushButton>(prompt, "Button1")->click(); });
    driver.On<tform6>([](tform6&) {});  // the download runs to its end
    Child<QAction>(*form, "N1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return promptsShown == 1; }));

    // Not the listener's own cancel: the message says the download failed.
    EXPECT_EQ(messages, std::vector<std::string>{"下载失败"});
    EXPECT_FALSE(data.Exists("apk.exe"));
    EXPECT_FALSE(data.Exists("favor_list.old"));
    EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(driver.Unexpected(), 0);
    // The log names what failed and where from.
    EXPECT_TRUE(log.Contains(kInstallerLocation)) << log.Text();
    EXPECT_TRUE(log.Contains("404")) << log.Text();
}

// The prompt's buttons and the reminder marker, without a download.
class PromptButtons : public ::testing::Test {
  protected:
    // DataDir ends in a slash, because file names are appended to it directly.
    void SetUp() override { session.DataDir = data.Slashed(); }

    test::TempDir data;
    Session session;
    DialogDriver driver;
};

// The checkbox opens ticked exactly when no marker exists. After either button, the marker exists
// exactly when the tick was left clear. The accept cases also run the stub download once, and its
// Cancelled outcome gives one message.
TEST_F(PromptButtons, LeaveTheMarkerAsTheTickSays) {
    struct Case {
        const char* name;
        bool markerBefore;
        bool tick;  // the tick the listener leaves
        bool acceptButton;
        bool markerAfter;
    };
    const Case cases[] = {
        {"later, reminders on", true, false, false, true},
        {"later, reminders turned off", true, true, false, false},
        {"later, reminders turned on", false, false, false, true},
        {"later, reminders left off", false, true, false, false},
        {"upgrade, reminders turned off", true, true, true, false},
        {"upgrade, reminders turned on", false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so each case starts from its own markerBefore rather than the previous
        // case's result.
        std::filesystem::remove(data.Path() / "updateV.kor");
        if (c.markerBefore)
            data.Write("updateV.kor", "");
        std::vector<std::string> shown;
        int downloads = 0;
        UpdatePromptParts parts;
        parts.session = &session;
        parts.showDownloadDialog = [&](const std::string&, const std::string&) {
            ++downloads;
            return DownloadOutcome::Cancelled;
        };
        parts.showMessage = [&](const QString& text) { shown.push_back(text.toStdString()); };
        // Set before the prompt is built, to see construction put it back to Nothing.
        session.UpdateSignal = UpdateNotice::CheckFinished;
        TForm2 prompt(std::move(parts), nullptr);
        EXPECT_EQ(session.UpdateSignal.load(), UpdateNotice::Nothing);
        EXPECT_EQ(Child<QCheckBox>(prompt, "CheckBox1")->isChecked(), !c.markerBefore);
        Child<QCheckBox>(prompt, "CheckBox1")->setChecked(c.tick);
        // Queued with a zero delay so the click runs inside the event loop of exec; a click before
        // exec would act on a dialog that is not yet running.
        QTimer::singleShot(0, &prompt, [&] {
            QTest::mouseClick(c.acceptButton ? Child<QPushButton>(prompt, "Button1")
                                             : Child<QPushButton>(prompt, "Button2"),
                              Qt::LeftButton);
        });
        prompt.exec();

        EXPECT_EQ(data.Exists("updateV.kor"), c.markerAfter);
        if (c.markerAfter) {
            // The marker is an empty file.
            EXPECT_EQ(data.Read("updateV.kor"), "");
        }
        EXPECT_EQ(downloads, c.acceptButton ? 1 : 0);
        EXPECT_EQ(shown, c.acceptButton ? std::vector<std::string>{"下载已取消"}
                                        : std::vector<std::string>{});
    }
}

// DataDir names a directory that does not exist, so writing the marker that a clear tick asks for
// fails. The prompt reports the full path, logs it and stays open.
TEST_F(PromptButtons, AMarkerThatCannotBeWrittenKeepsThePromptOpen) {
    test::CapturedLog log;
    session.DataDir = data.Slashed() + "missing/";
    std::vector<std::string> shown;
    UpdatePromptParts parts;
    parts.session = &session;
    parts.showMessage = [&](const QString& text) { shown.push_back(text.toStdString()); };
    TForm2 prompt(std::move(parts), nullptr);
    Child<QCheckBox>(prompt, "CheckBox1")->setChecked(false);
    prompt.show();
    Child<QPushButton>(prompt, "Button2")->click();
    EXPECT_EQ(shown, std::vector<std::string>{"提醒设置保存失败：" + data.Slashed() +
                                              "missing/updateV.kor"});
    EXPECT_TRUE(log.Contains("updateV.kor")) << log.Text();
    EXPECT_TRUE(prompt.isVisible());
}

// Only Completed accepts: the signal becomes InstallerReady and favor_list.old is written. Every
// other outcome shows its own message and leaves both untouched.
TEST_F(PromptButtons, TellHowTheDownloadEnded) {
    const struct {
        DownloadOutcome outcome;
        std::vector<std::string> shown;
        bool accepted;
    } cases[] = {
        {DownloadOutcome::Completed, {}, true},
        {DownloadOutcome::Failed, {"下载失败"}, false},
        {DownloadOutcome::Cancelled, {"下载已取消"}, false},
        {DownloadOutcome::Rejected, {"升级文件校验失败"}, false},
        {DownloadOutcome::NotShown, {"未找到升级文件，请检查网络连接"}, false},
        {DownloadOutcome::TooLarge, {"升级文件下载失败"}, false},
    };
    data.Write("favor_list.txt", "id\r\n0\r\n100002\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // Removed each pass, so Exists reflects this case alone.
        std::filesystem::remove(data.Path() / "favor_list.old");
        // Reset, so an earlier accepted case cannot leave InstallerReady behind.
        session.UpdateSignal = UpdateNotice::Nothing;
        std::vector<std::string> shown;
        UpdatePromptParts parts;
        parts.session = &session;
        parts.showDownloadDialog = [&](const std::string&, const std::string&) {
            return c.outcome;
        };
        parts.showMessage = [&](const QString& text) { shown.push_back(text.toStdString()); };
        TForm2 prompt(std::move(parts), nullptr);
        prompt.show();
        Child<QPushButton>(prompt, "Button1")->click();
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(prompt.isVisible());
        EXPECT_EQ(session.UpdateSignal.load(),
                  c.accepted ? UpdateNotice::InstallerReady : UpdateNotice::Nothing);
        EXPECT_EQ(data.Exists("favor_list.old"), c.accepted);
    }
}

TEST_F(PromptButtons, ADownloadThatCannotStartIsReportedAsMissing) {
    std::vector<std::string> shown;
    UpdatePromptParts parts;
    parts.session = &session;
    parts.showDownloadDialog = [](const std::string&, const std::string&) {
        return DownloadOutcome::NotShown;
    };
    parts.showMessage = [&](const QString& text) { shown.push_back(text.toStdString()); };
    TForm2 prompt(std::move(parts), nullptr);
    prompt.show();
    Child<QPushButton>(prompt, "Button1")->click();
    EXPECT_EQ(shown, std::vector<std::string>{"未找到升级文件，请检查网络连接"});
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_NE(session.UpdateSignal.load(), UpdateNotice::InstallerReady);
}

// The download dialog alone against the loopback server.
class DownloadDialog : public ::testing::Test {
  protected:
    void SetUp() override { server.SetInstallerLocation(kInstallerLocation); }
    std::string Url() const { return AppServerUrl(server.Address(), kInstallerLocation); }
    std::string Target() const { return data.Slashed() + "apk.exe"; }

    CurlGlobal curl;
    test::TempDir data;
    test::FakeDirectoryServer server;
    // Declared last, so it is destroyed before the server, the temporary directory and the curl
    // guard.
    tform6 dialog;
};

TEST_F(DownloadDialog, ShowsTheAmountsWhenTheLengthIsKnownAndKeepsTheStartTextOtherwise) {
    // 3 * 1048576 bytes are shown as 3.00MB, so an MB here is 1048576 bytes.
    const auto bytes = test::VariedBytes(3 * 1048576);
    server.SetInstaller(bytes);
    EXPECT_EQ(dialog.ShowDownloadDialog(Url(), Target()), DownloadOutcome::Completed);
    EXPECT_EQ(Child<QLabel>(dialog, "lblProgress")->text(), QString::fromUtf8("3.00MB / 3.00MB"));
    EXPECT_EQ(Child<QLabel>(dialog, "lblDesc")->text(), QString::fromUtf8("正在下载：apk.exe"));
    EXPECT_TRUE(data.Read("apk.exe") == bytes);

    // Shown again: the texts start over, and without a length they stay.
    server.SetFailure(Endpoint::Installer, Failure::NoLength);
    std::filesystem::remove(Target());
    EXPECT_EQ(dialog.ShowDownloadDialog(Url(), data.Slashed() + "second.exe"),
              DownloadOutcome::Completed);
    // Without a length, the progress text stays at its start text and the bar stays at 0, while
    // the description takes the new file's name.
    EXPECT_EQ(Child<QLabel>(dialog, "lblProgress")->text(), QString::fromUtf8("0/0"));
    EXPECT_EQ(Child<QProgressBar>(dialog, "ProgressBar1")->value(), 0);
    EXPECT_EQ(Child<QLabel>(dialog, "lblDesc")->text(), QString::fromUtf8("正在下载：second.exe"));
    EXPECT_TRUE(data.Read("second.exe") == bytes);
}

TEST_F(DownloadDialog, ReportsAFailedTransferAndACheckThatRefusesTheFile) {
    server.SetFailure(Endpoint::Installer, Failure::Status404);
    EXPECT_EQ(dialog.ShowDownloadDialog(Url(), Target()), DownloadOutcome::Failed);
    server.SetFailure(Endpoint::Installer, Failure::None);
    // A check that returns false makes the outcome Rejected, and the downloaded file is not kept.
    EXPECT_EQ(dialog.ShowDownloadDialog(Url(), Target(),
                                        [](const std::string&, const std::string&,
                                           const std::function<bool()>&) { return false; }),
              DownloadOutcome::Rejected);
    EXPECT_FALSE(data.Exists("apk.exe"));
}

TEST_F(DownloadDialog, ReportsAnInstallerLargerThanItsSignatureRecordStates) {
    test::SigningKeys keys;
    const auto bytes = test::VariedBytes(300000);
    server.SetInstaller(bytes);
    // The record states 1000 bytes while 300000 are served, so the check reports TooLarge and
    // keeps no file.
    server.SetInstallerSignature(keys.SignatureRecord(bytes, 1000));
    EXPECT_EQ(dialog.ShowDownloadDialog(Url(), Target(), SignedInstallerCheck(keys.PublicKey())),
              DownloadOutcome::TooLarge);
    EXPECT_FALSE(data.Exists("apk.exe"));
}

TEST_F(DownloadDialog, CancelClosesAtOnceAndANewShowingIsNotClosedByTheOldWorker) {
    server.SetFailure(Endpoint::Installer, Failure::Hang);
    DialogDriver driver;
    int showings = 0;
    driver.On<tform6>([&](tform6& shown) {
        // Only the first showing is cancelled; the second must run to its end.
        if (++showings > 1)
            return;
        ASSERT_TRUE(server.WaitForRequests("/setup/", 1, std::chrono::milliseconds(kPatienceMs)));
        shown.btnCancelClick();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog.ShowDownloadDialog(Url(), Target()), DownloadOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // The cancelled worker is kept here because the next showing puts a new one in DownloadThread.
    auto cancelled = dialog.DownloadThread;

    // The next download starts while the cancelled worker may still be ending;
    // its late news must not close the new showing.
    server.SetFailure(Endpoint::Installer, Failure::None);
    server.ReleaseHangs();
    server.SetInstaller(test::VariedBytes(200000));
    // Must end as Completed, even though the old worker may finish during this showing.
    EXPECT_EQ(dialog.ShowDownloadDialog(Url(), Target()), DownloadOutcome::Completed);
    ASSERT_TRUE(cancelled->WaitFinished(std::chrono::milliseconds(kPatienceMs)));
    EXPECT_TRUE(data.Read("apk.exe") == test::VariedBytes(200000));
    // Counts every entry in the directory; anything besides apk.exe would be a file left by one of
    // the workers.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data.Path()))
        ++files;
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace korvale
