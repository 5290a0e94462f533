// Worker threads: who owns them, when they are joined, and what happens when
// one cannot be made.
#include "worker.h"

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>

#include "change_signal.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;

// Runs until the test lets it go, noting the thread it ran on.
class HeldWorker final : public Worker {
  public:
    HeldWorker(ChangeSignal& changed, const std::atomic<bool>& released)
        : changed_(changed), released_(released) {}

    std::atomic<bool> ran{false};
    std::thread::id thread;

  protected:
    void Execute() override {
        thread = std::this_thread::get_id();
        ran = true;
        changed_.Notify();
        changed_.WaitFor(60s, [this] { return released_.load(); });
    }

  private:
    ChangeSignal& changed_;
    const std::atomic<bool>& released_;
};

// Makes every new thread of the process ask for a stack larger than the
// address space, so that no thread can start; the old default comes back at
// the end of the scope.
class ThreadsCannotStart final {
  public:
    ThreadsCannotStart() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 62);
        ok_ = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~ThreadsCannotStart() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
    ThreadsCannotStart(const ThreadsCannotStart&) = delete;
    ThreadsCannotStart& operator=(const ThreadsCannotStart&) = delete;

    [[nodiscard]] bool Ok() const { return ok_; }

  private:
    pthread_attr_t saved_{};
    bool ok_ = false;
};

class WorkerThreads : public ::testing::Test {
  protected:
    std::shared_ptr<HeldWorker> Make() { return std::make_shared<HeldWorker>(changed, released); }
    bool Ran(const HeldWorker& w) {
        return changed.WaitFor(kPatience, [&] { return w.ran.load(); });
    }
    void Release() {
        released = true;
        changed.Notify();
    }

    ChangeSignal changed;
    std::atomic<bool> released{false};
};

TEST_F(WorkerThreads, AHandleRunsItsWorkerOnAThreadOfItsOwnAndJoinsIt) {
    WorkerHandle handle;
    auto worker = Make();
    ASSERT_TRUE(handle.Start(worker));
    ASSERT_TRUE(Ran(*worker));
    EXPECT_NE(worker->thread, std::this_thread::get_id());
    EXPECT_TRUE(handle.Running());
    EXPECT_EQ(handle.Get(), worker);
    EXPECT_FALSE(worker->Finished());

    Release();
    handle.Join();
    EXPECT_TRUE(worker->Finished());
    EXPECT_FALSE(handle.Running());
    EXPECT_FALSE(handle);
}

// The synchronisation worker replaces a logo worker that asked to be
// replaced: the one it replaced may still be ending, and stays owned.
TEST_F(WorkerThreads, AReplacedWorkerStaysOwnedUntilItHasEndedAndIsJoinedWithTheRest) {
    WorkerHandle handle;
    std::weak_ptr<HeldWorker> first;
    std::weak_ptr<HeldWorker> second;
    {
        auto a = Make();
        auto b = Make();
        first = a;
        second = b;
        ASSERT_TRUE(handle.Start(a));
        ASSERT_TRUE(handle.Start(b));
        ASSERT_TRUE(Ran(*a));
        ASSERT_TRUE(Ran(*b));
        EXPECT_EQ(handle.Get(), b);
    }
    // Only the handle holds them now, the one it replaced included.
    EXPECT_FALSE(first.expired());
    EXPECT_FALSE(second.expired());

    Release();
    handle.Join();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}

TEST_F(WorkerThreads, AWorkerWhoseThreadCannotStartNeverRunsAndCountsAsStopped) {
    WorkerHandle handle;
    auto worker = Make();
    {
        ThreadsCannotStart noThreads;
        ASSERT_TRUE(noThreads.Ok());
        const Status started = handle.Start(worker);
        EXPECT_FALSE(started.ok());
        EXPECT_NE(started.message().find("cannot start a worker thread"), std::string::npos)
            << started.message();
    }
    EXPECT_TRUE(worker->Finished());
    EXPECT_TRUE(worker->WaitFinished(0ms));
    EXPECT_FALSE(handle.Running());
    handle.Join();
    EXPECT_FALSE(worker->ran.load());

    // The handle serves the next worker as usual.
    auto next = Make();
    ASSERT_TRUE(handle.Start(next));
    ASSERT_TRUE(Ran(*next));
    Release();
}

TEST_F(WorkerThreads, AHandleThatStartedNothingIsNotRunningAndJoinsAtOnce) {
    WorkerHandle handle;
    EXPECT_FALSE(handle.Running());
    EXPECT_FALSE(handle);
    handle.Join();
    EXPECT_FALSE(handle.Running());
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// Throws from its Execute and notes what it was told afterwards.
class ThrowingWorker final : public Worker {
  public:
    explicit ThrowingWorker(int kind) : kind_(kind) {}
    std::string reported;
    bool reportedTwice = false;

  protected:
    void Execute() override {
        if (kind_ == 0)
            throw std::bad_alloc();
        if (kind_ == 1)
            throw std::runtime_error("cannot go on");
        throw 42;
    }
    void ExecuteFailed(const std::string& what) override {
        reportedTwice = !reported.empty();
        reported = what.empty() ? "?" : what;
    }

  private:
    int kind_;
};

TEST(WorkerFailures, AnExceptionEndsTheWorkerAloneAndIsReportedOnce) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        auto worker = std::make_shared<ThrowingWorker>(kind);
        WorkerHandle handle;
        ASSERT_TRUE(handle.Start(worker).ok());
        EXPECT_TRUE(worker->WaitFinished(kPatience));
        handle.Join();
        EXPECT_FALSE(worker->reported.empty());
        EXPECT_FALSE(worker->reportedTwice);
        if (kind == 1) {
            EXPECT_EQ(worker->reported, "cannot go on");
        }
    }
}

}  // namespace
}  // namespace korvale
