// The monitor's outcomes as the station health store keeps them.
#include "health_outcomes.h"

#include <chrono>

#include <gtest/gtest.h>

#include "health_store.h"
#include "temp_dir.h"

namespace korvale {
namespace {

TEST(HealthOutcomes, RecordInTheStoreStampedByTheClock) {
    test::TempDir dir;
    auto store = std::make_shared<HealthStore>(dir.Path() / "station_health.txt");
    std::chrono::sys_seconds now{std::chrono::seconds{1000}};
    const auto outcomes = MakeHealthOutcomes(store, [&now] { return now; });

    EXPECT_FALSE(outcomes->AddressThatWorked("100001"));
    outcomes->Failed("100001");
    EXPECT_TRUE(store->FailedWithin("100001", now, std::chrono::seconds{0}));
    now += std::chrono::seconds{5};
    outcomes->Succeeded("100001", "http://alt.example/live");
    EXPECT_EQ(outcomes->AddressThatWorked("100001"), "http://alt.example/live");
    EXPECT_EQ(store->Find("100001")->lastSuccess, now);
    EXPECT_FALSE(store->LastAttemptFailed("100001"));
}

TEST(HealthOutcomes, StampWithTheSystemClockByDefault) {
    test::TempDir dir;
    auto store = std::make_shared<HealthStore>(dir.Path() / "station_health.txt");
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    MakeHealthOutcomes(store)->Failed("100001");
    const auto after = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto stamped = store->Find("100001")->lastFailure;
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

}  // namespace
}  // namespace korvale
