// Titles added from several threads at once: none is lost and the file read
// afterwards holds them all.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "title_history.h"

namespace korvale {
namespace {

TEST(TitleHistoryThreads, TitlesAddedFromSeveralThreadsAreAllKept) {
    test::TempDir dir;
    const auto file = dir.Path() / "titles.txt";
    {
        TitleHistory titles(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&titles, t] {
                for (int i = 0; i < 20; ++i) {
                    (void)titles.Add("t" + std::to_string(t) + "-" + std::to_string(i),
                                     "S" + std::to_string(t));
                    (void)titles.Titles();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(titles.Titles().size(), 80u);
    }
    EXPECT_EQ(TitleHistory(file).Titles().size(), 80u);
}

}  // namespace
}  // namespace korvale
