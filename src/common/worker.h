#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "status.h"

namespace korvale {

class WorkerHandle;

// A background job with one Execute. It runs on a thread that a WorkerHandle
// starts, owns and joins; the handle keeps the worker alive until then.
class Worker : public std::enable_shared_from_this<Worker> {
  public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    virtual ~Worker();

    // True once Execute has returned, and for a worker whose thread could not
    // be started: a worker that never ran counts as stopped.
    [[nodiscard]] bool Finished() const { return finished_.load(); }
    // Waits until Finished() holds or the timeout passes; returns Finished().
    bool WaitFinished(std::chrono::milliseconds timeout);

  protected:
    virtual void Execute() = 0;
    // Called on the worker's thread when an exception ended Execute (it has
    // been logged already), so that the worker can report the failure the
    // way it reports its others. No exception ever leaves the thread.
    virtual void ExecuteFailed(const std::string& what);

  private:
    friend class WorkerHandle;
    void Run();
    void MarkFinished();

    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
};

// The owner of the threads of one kind of worker (the playback monitor, say).
// It starts each worker on a thread of its own and joins every thread it
// started: a worker it replaced stays owned until it has ended. No thread is
// ever detached, so nothing a worker uses may go before its handle has joined.
class WorkerHandle final {
  public:
    WorkerHandle() = default;
    WorkerHandle(const WorkerHandle&) = delete;
    WorkerHandle& operator=(const WorkerHandle&) = delete;
    // Joins, like Join().
    ~WorkerHandle();

    // Makes `worker` the handle's worker and runs its Execute on a new thread;
    // call once per worker, from any thread. This is where every worker
    // starts, so a thread that cannot be made is handled here, once: it is
    // logged, the worker counts as stopped and the error comes back for a
    // caller that must undo what it prepared.
    Status Start(std::shared_ptr<Worker> worker);

    // The worker started last, or nullptr.
    [[nodiscard]] std::shared_ptr<Worker> Get() const;
    [[nodiscard]] explicit operator bool() const { return Get() != nullptr; }
    // Whether the worker started last is still running: false when none was
    // started, its thread could not start or its Execute has returned.
    [[nodiscard]] bool Running() const;

    // Waits for every thread this handle started, also those started while it
    // waits, and lets go of their workers. Not from one of those threads.
    void Join();

  private:
    struct Thread {
        std::shared_ptr<Worker> worker;
        std::thread thread;
    };

    void JoinFinished();

    mutable std::mutex mutex_;
    std::shared_ptr<Worker> current_;
    std::vector<Thread> threads_;  // started and not yet joined
};

}  // namespace korvale
