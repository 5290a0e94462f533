// The program's log: its line format, levels, rotation, concurrent writers
// and where it lives by default.
#include "log.h"

#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace korvale {
namespace {

// time, [thread], level: message
const std::regex kLine(
    R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(\d+)\] (debug|info|warning|error): (.*)$)");

// One parsed log line, holding the three capture groups of kLine as text; the thread number stays
// a string, so tests compare it as written.
struct Line {
    std::string thread;
    std::string level;
    std::string message;
};

// Every line of `text`; a line that breaks the format fails the test.
std::vector<Line> Lines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        // regex_match has to cover the whole line, so a message split over two lines or any stray
        // text fails here; the loop goes on, so every bad line is reported and left out of the
        // result.
        if (!std::regex_match(line, match, kLine)) {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }
        // match[1] to match[3] are thread, level and message, in the order of kLine's groups.
        lines.push_back({match[1], match[2], match[3]});
    }
    return lines;
}

// Keeps only the message of each well-formed line, in file order, so tests compare contents
// without time and thread.
std::vector<std::string> Messages(const std::string& text) {
    std::vector<std::string> messages;
    for (const auto& line : Lines(text))
        messages.push_back(line.message);
    return messages;
}

// Fixture that opens the log on a file inside a temporary directory; TearDown closes it after
// every test, including those that already called CloseLog themselves.
class Log : public ::testing::Test {
  protected:
    void TearDown() override { CloseLog(); }

    // The 1 MiB default is far above what these tests write, so rotation happens only where a test
    // passes a small rotateAt. ASSERT_TRUE in a void helper returns only from the helper, so the
    // calling test goes on after a failed open.
    void Open(LogLevel threshold = LogLevel::Info, std::uintmax_t rotateAt = 1024 * 1024) {
        LogOptions options;
        options.file = File();
        options.threshold = threshold;
        options.rotateAtBytes = rotateAt;
        ASSERT_TRUE(OpenLog(options));
    }
    // Current and Old read the live file and its single rotated copy, .1, by path relative to the
    // temporary directory.
    std::filesystem::path File() const { return dir.Path() / "state" / "korvale.log"; }
    std::string Current() const { return dir.Read("state/korvale.log"); }
    std::string Old() const { return dir.Read("state/korvale.log.1"); }

    test::TempDir dir;
};

// The error text holds \n and \r\n; the expected message shows each of those characters became a
// space, so \r\n gives two spaces and one event stays one line.
TEST_F(Log, WritesOneLineWithTimeThreadAndLevelPerEvent) {
    Open(LogLevel::Debug);
    LogDebug("a");
    LogInfo("b");
    LogWarning("c");
    LogError("two\nlines\r\nin one");
    const auto lines = Lines(Current());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, "debug");
    EXPECT_EQ(lines[1].level, "info");
    EXPECT_EQ(lines[2].level, "warning");
    EXPECT_EQ(lines[3].level, "error");
    EXPECT_EQ(lines[3].message, "two lines  in one");
    // All four calls run on the test's thread, so the first and last lines carry the same thread
    // number.
    EXPECT_EQ(lines[0].thread, lines[3].thread);
}

TEST_F(Log, TellsThreadsApart) {
    Open();
    LogInfo("main");
    // The worker thread is joined before the file is read, so both lines are there; its number
    // must differ from the main thread's.
    std::thread([] { LogInfo("worker"); }).join();
    const auto lines = Lines(Current());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].thread, lines[1].thread);
}

TEST_F(Log, DropsLinesBelowItsThreshold) {
    const struct {
        LogLevel threshold;
        std::vector<std::string> kept;
    } cases[] = {
        {LogLevel::Debug, {"debug", "info", "warning", "error"}},
        {LogLevel::Info, {"info", "warning", "error"}},
        {LogLevel::Warning, {"warning", "error"}},
        {LogLevel::Error, {"error"}},
    };
    // The file is removed before each case, so Current holds only that case's lines, and the case
    // reads it only after CloseLog.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.threshold));
        std::filesystem::remove(File());
        Open(c.threshold);
        LogDebug("debug");
        LogInfo("info");
        LogWarning("warning");
        LogError("error");
        CloseLog();
        // A threshold keeps its own level and those above it: Warning keeps only warning and
        // error.
        EXPECT_EQ(Messages(Current()), c.kept);
    }
}

TEST_F(Log, KeepsOneOldFileAndStaysUnderItsLimit) {
    // Each line carries a 24-character timestamp, the thread, the level and the message, so
    // roughly 45 bytes; 60 of them come to about 2,700 bytes, which forces several rotations at
    // 400.
    constexpr std::uintmax_t kLimit = 400;
    Open(LogLevel::Info, kLimit);
    constexpr int kEvents = 60;
    for (int i = 0; i < kEvents; ++i)
        LogInfo("event " + std::to_string(i));
    CloseLog();

    EXPECT_LE(std::filesystem::file_size(File()), kLimit);
    EXPECT_LE(std::filesystem::file_size(dir.Path() / "state" / "korvale.log.1"), kLimit);
    // Only one old file may exist: a second rotation replaces .1 rather than making .2.
    EXPECT_FALSE(dir.Exists("state/korvale.log.2"));
    // The two files hold the newest events, in order, without a gap.
    auto kept = Messages(Old());
    const auto current = Messages(Current());
    ASSERT_FALSE(kept.empty());
    ASSERT_FALSE(current.empty());
    kept.insert(kept.end(), current.begin(), current.end());
    // If the two files hold, say, 16 messages, first is 44 and they must read event 44 to event 59
    // with no number skipped; first above 0 proves older events were rotated away.
    const int first = kEvents - static_cast<int>(kept.size());
    EXPECT_GT(first, 0);
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], "event " + std::to_string(first + static_cast<int>(i)));
}

// 500 bytes already exceed the 400-byte limit, so the open with that limit is expected to rotate
// before writing: the old content replaces the previous .1 and this run starts a fresh file.
TEST_F(Log, RotatesAFileLeftFullByAnEarlierRun) {
    std::filesystem::create_directories(File().parent_path());
    dir.Write("state/korvale.log", std::string(500, 'x') + "\n");
    dir.Write("state/korvale.log.1", "the oldest run\n");
    Open(LogLevel::Info, 400);
    LogInfo("this run");
    CloseLog();
    EXPECT_EQ(Messages(Current()), std::vector<std::string>{"this run"});
    // Old is compared as raw text, not through Messages, because the row of x is not in the log's
    // line format.
    EXPECT_EQ(Old(), std::string(500, 'x') + "\n");
}

// With the 1 MiB default the small file of the first run is under the limit, so the second open
// appends to it, neither truncating nor rotating.
TEST_F(Log, AppendsToTheFileOfAnEarlierRun) {
    Open();
    LogInfo("first run");
    CloseLog();
    Open();
    LogInfo("second run");
    CloseLog();
    EXPECT_EQ(Messages(Current()), (std::vector<std::string>{"first run", "second run"}));
}

TEST_F(Log, KeepsEveryLineWholeUnderConcurrentWriters) {
    // Runs once with a limit that keeps all 1,200 lines and once with 4096 bytes, so rotation
    // happens while the four threads are writing.
    for (const std::uintmax_t limit : {std::uintmax_t{1024 * 1024}, std::uintmax_t{4096}}) {
        SCOPED_TRACE(limit);
        // Both files are removed, so lines from the first pass cannot mix into the second.
        std::filesystem::remove(File());
        std::filesystem::remove(dir.Path() / "state" / "korvale.log.1");
        Open(LogLevel::Info, limit);
        constexpr int kWriters = 4;
        constexpr int kEach = 300;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([w] {
                for (int i = 0; i < kEach; ++i)
                    LogInfo("writer " + std::to_string(w) + " line " + std::to_string(i));
            });
        }
        for (auto& writer : writers)
            writer.join();
        CloseLog();

        // With the small limit most lines have been rotated away; the rest
        // must still be whole.
        const bool everything = limit > 100000;
        const auto lines = Lines(Old() + Current());
        // A line here is about 56 bytes, so all 1,200 come to about 67,000 bytes; 100000 lies
        // between that and 1 MiB, so everything is true only on the large-limit pass.
        if (everything) {
            EXPECT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kEach));
        }
        // Each writer's lines keep their order and their thread.
        std::vector<int> next(kWriters, -1);
        std::vector<std::set<std::string>> threads(kWriters);
        const std::regex text(R"(writer (\d+) line (\d+))");
        for (const auto& line : lines) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line.message, match, text)) << line.message;
            const int w = std::stoi(match[1]);
            const int i = std::stoi(match[2]);
            EXPECT_GT(i, next[w]);
            next[w] = i;
            threads[w].insert(line.thread);
        }
        for (int w = 0; w < kWriters; ++w) {
            if (everything) {
                EXPECT_EQ(next[w], kEach - 1);
            }
            // At most one thread number per writer rather than exactly one, because with rotation
            // a writer's lines may all be gone.
            EXPECT_LE(threads[w].size(), 1u);
        }
    }
}

// Runs without a file and with one; both times the warning has to reach standard error in the
// log's line format, and the file exists only when one was given.
TEST_F(Log, WritesToStandardErrorWhenAsked) {
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile);
        std::filesystem::remove(File());
        LogOptions options;
        if (toFile)
            options.file = File();
        options.alsoToStandardError = true;
        ASSERT_TRUE(OpenLog(options));
        // Capture starts after OpenLog, so whatever the open itself prints is not part of console.
        testing::internal::CaptureStderr();
        LogWarning("seen on the console");
        const std::string console = testing::internal::GetCapturedStderr();
        CloseLog();
        EXPECT_EQ(Messages(console), std::vector<std::string>{"seen on the console"});
        EXPECT_EQ(dir.Exists("state/korvale.log"), toFile);
    }
}

// A directory at the file's path makes the open fail: OpenLog must return false and name the path
// on standard error, and a later LogError is printed nowhere and does not stop the test.
TEST_F(Log, GoesOnWithoutAFileThatCannotBeOpened) {
    std::filesystem::create_directories(File());  // a folder holds the file's name
    LogOptions options;
    options.file = File();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenLog(options));
    LogError("nowhere to go");
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find(File().string()), std::string::npos) << console;
    EXPECT_EQ(console.find("nowhere to go"), std::string::npos) << console;
}

// DefaultLogFile follows the XDG base directory rule for state files: an absolute XDG_STATE_HOME
// is used, and otherwise HOME/.local/state, with korvale/korvale.log appended in both cases.
TEST(DefaultLogFile, FollowsTheStateHomeRule) {
    // Restores a variable of the environment on the way out.
    class SavedVariable final {
      public:
        // getenv's pointer may be overwritten by later setenv calls, so the value is copied into a
        // string at once.
        explicit SavedVariable(const char* name) : name_(name) {
            if (const char* value = std::getenv(name))
                value_ = value;
        }
        // Puts back the saved value, overwriting the current one, or removes the variable if it
        // was unset, so later tests see the environment as it was.
        ~SavedVariable() {
            if (value_)
                ::setenv(name_, value_->c_str(), 1);
            else
                ::unsetenv(name_);
        }

      private:
        const char* name_;
        // An empty optional means the variable was unset, which differs from a variable set to an
        // empty string.
        std::optional<std::string> value_;
    };
    // Both are saved before HOME is changed; their destructors restore the caller's values at the
    // end of the test.
    SavedVariable home("HOME");
    SavedVariable state("XDG_STATE_HOME");
    ::setenv("HOME", "/home/listener", 1);

    const struct {
        const char* stateHome;  // null: unset
        const char* expected;
    } cases[] = {
        {"/var/state", "/var/state/korvale/korvale.log"},
        {nullptr, "/home/listener/.local/state/korvale/korvale.log"},
        {"", "/home/listener/.local/state/korvale/korvale.log"},
        // A relative value is invalid and is ignored.
        {"state", "/home/listener/.local/state/korvale/korvale.log"},
    };
    // Each case sets or unsets XDG_STATE_HOME before asking, so no case depends on the one before
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stateHome ? c.stateHome : "unset");
        if (c.stateHome)
            ::setenv("XDG_STATE_HOME", c.stateHome, 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(DefaultLogFile(), std::filesystem::path(c.expected));
    }
}

}  // namespace
}  // namespace korvale
