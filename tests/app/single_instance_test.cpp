#include "single_instance.h"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "temp_dir.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, TheSecondStartOnAFolderAsksTheFirstToShowItsWindow) {
    test::TempDir data;
    SingleInstance first(data.Slashed());
    ASSERT_TRUE(first.IsFirst());
    ASSERT_TRUE(first.Listen());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(data.Slashed());
    EXPECT_FALSE(second.IsFirst());
    // The asking blocks; the first answers from this thread's event loop.
    auto asked = std::async(std::launch::async, [&] { return second.AskFirstToShow(20s); });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return asked.wait_for(0s) == std::future_status::ready; }, 30000));
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(shown.count(), 1);
}

TEST(SingleInstance, DifferentFoldersRunSideBySideAndTheLockGoesWithItsHolder) {
    test::TempDir one;
    test::TempDir two;
    EXPECT_NE(SingleInstance::ServerName(one.Slashed()), SingleInstance::ServerName(two.Slashed()));
    // The same folder spelled another way is the same folder.
    EXPECT_EQ(SingleInstance::ServerName(one.Slashed()),
              SingleInstance::ServerName((one.Path() / "." / "").string()));
    {
        SingleInstance a(one.Slashed());
        SingleInstance b(two.Slashed());
        EXPECT_TRUE(a.IsFirst());
        EXPECT_TRUE(b.IsFirst());
        EXPECT_FALSE(SingleInstance(one.Slashed()).IsFirst());
    }
    // Ended: the next start is the first again.
    EXPECT_TRUE(SingleInstance(one.Slashed()).IsFirst());
}

TEST(SingleInstance, ASecondStartGivesUpWhenTheFirstNeverAnswers) {
    test::TempDir data;
    SingleInstance first(data.Slashed());  // holds the folder but does not listen
    SingleInstance second(data.Slashed());
    ASSERT_FALSE(second.IsFirst());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.AskFirstToShow(300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace
}  // namespace korvale
