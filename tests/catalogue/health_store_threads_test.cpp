// The health store under the monitor's thread and the window's at once.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "health_store.h"
#include "station_health.h"
#include "temp_dir.h"

namespace korvale {
namespace {

TEST(HealthStoreThreads, ReadersSeeWholeRecordsWhileAnotherThreadRecords) {
    test::TempDir dir;
    HealthStore store(dir.Path() / "station_health.txt");
    std::atomic<int> changes{0};
    store.SetOnChange([&changes] { ++changes; });
    constexpr int kRounds = 200;
    std::thread recorder([&store] {
        for (int i = 1; i <= kRounds; ++i) {
            const std::chrono::sys_seconds at{std::chrono::seconds{i}};
            if (i % 2 == 0)
                store.RecordSuccess("100001", "http://a.example/" + std::to_string(i), at);
            else
                store.RecordFailure("100001", at);
        }
    });
    bool torn = false;
    for (int i = 0; i < kRounds; ++i) {
        if (const auto health = store.Find("100001")) {
            // A success clears the failures and names its address; a failure keeps it.
            if (health->failuresInRow > 1 ||
                (health->failuresInRow == 0 && health->addressThatWorked.empty()))
                torn = true;
        }
        (void)store.LastAttemptFailed("100001");
        (void)store.AddressThatWorked("100001");
    }
    recorder.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(changes.load(), kRounds);  // the mark flips at every outcome
    const HealthList written = ParseHealthList(dir.Read("station_health.txt"));
    EXPECT_FALSE(written.damaged);
    EXPECT_EQ(written.records.at("100001").addressThatWorked,
              "http://a.example/" + std::to_string(kRounds));
}

}  // namespace
}  // namespace korvale
