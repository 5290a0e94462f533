// What workers show reaches the window through the relay, on the window's own
// thread; once the window is gone, or closing, nothing reaches it and no
// worker is left waiting.
#include "ui_relay.h"

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "child_lookup.h"
#include "main_window.h"
#include "window_test.h"

namespace korvale {
namespace {

using test::Child;

constexpr int kPatienceMs = 10000;

// Runs `call` on a thread of its own, as a worker would, while the window
// handles its events; false when it did not return.
bool FromWorker(const std::function<void()>& call) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call();
        done = true;
    });
    const bool returned = QTest::qWaitFor([&] { return done.load(); }, kPatienceMs);
    worker.join();
    return returned;
}

class Relay : public test::WindowTest {
  protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        Seed();
        form = Show(Parts());
    }

    bool Shows(const char* label, const char* text) {
        return QTest::qWaitFor(
            [&] { return Child<QLabel>(*form, label)->text() == QString::fromUtf8(text); },
            kPatienceMs);
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(Relay, TheTraceBoxAsksTheWorkersForTheirTracesOnlyWhileTicked) {
    EXPECT_EQ(session.TraceWanted.load(), 0);
    Child<QCheckBox>(*form, "CheckBox1")->setChecked(true);
    EXPECT_EQ(session.TraceWanted.load(), 1);
    Child<QCheckBox>(*form, "CheckBox1")->setChecked(false);
    EXPECT_EQ(session.TraceWanted.load(), 0);
}

TEST_F(Relay, CarriesEachWorkerCallToItsPlaceInTheWindow) {
    Child<QCheckBox>(*form, "CheckBox1")->setChecked(true);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* label;
        const char* text;
    };
    const Case cases[] = {
        {"status", [&] { relay->ShowStatus("正在缓冲"); }, "Label2", "正在缓冲"},
        {"station name", [&] { relay->ShowStationName("中国之声"); }, "Label4", "中国之声"},
        {"monitor trace", [&] { relay->ShowTrace(TraceLine::PlayMonitor, "poll"); }, "Label6",
         "poll"},
        {"check trace", [&] { relay->ShowTrace(TraceLine::ManualCheck, "manu"); }, "Label7",
         "manu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FromWorker(c.call));
        EXPECT_TRUE(Shows(c.label, c.text));
    }

    QImage logo(61, 61, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(FromWorker([&] { relay->ShowLogo(logo); }));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Child<QLabel>(*form, "Image7")->isVisible(); }, kPatienceMs));
    EXPECT_EQ(Child<QLabel>(*form, "Image1")->pixmap().toImage().pixelColor(30, 30),
              QColor(Qt::red));
}

TEST_F(Relay, LeavesTheTraceLabelsAloneWhileTheTraceBoxIsClear) {
    const QString monitorBefore = Child<QLabel>(*form, "Label6")->text();
    const QString checkBefore = Child<QLabel>(*form, "Label7")->text();
    ASSERT_TRUE(FromWorker([&] {
        relay->ShowTrace(TraceLine::PlayMonitor, "poll");
        relay->ShowTrace(TraceLine::ManualCheck, "manu");
        relay->ShowStatus("after the traces");
    }));
    // Calls run in order: once the status is in, the traces have been handled.
    ASSERT_TRUE(Shows("Label2", "after the traces"));
    EXPECT_EQ(Child<QLabel>(*form, "Label6")->text(), monitorBefore);
    EXPECT_EQ(Child<QLabel>(*form, "Label7")->text(), checkBefore);
}

TEST_F(Relay, AMessageIsShownUntilTheCloseBeganAndNeverKeepsAWorkerWaiting) {
    ASSERT_TRUE(FromWorker([&] { relay->ShowMessageAndWait("升级服务暂不可用"); }));
    EXPECT_EQ(messages, std::vector<std::string>{"升级服务暂不可用"});
    EXPECT_FALSE(offsets.back().has_value());

    // A box after the close began would outlive the window.
    session.ClosingFlag = 1;
    ASSERT_TRUE(FromWorker([&] { relay->ShowMessageAndWait("不应显示"); }));
    EXPECT_EQ(messages.size(), 1u);

    // With the window gone every call is dropped.
    form.reset();
    ASSERT_TRUE(FromWorker([&] {
        relay->ShowStatus("nobody");
        relay->ShowMessageAndWait("nobody");
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace korvale
