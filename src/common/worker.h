#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace korvale {

// A background worker with one Execute, run on its own detached thread. The
// thread owns a reference to the worker, so a worker frees itself when it ends
// and the window never has to join a thread stuck in a network call.
class Worker : public std::enable_shared_from_this<Worker> {
  public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    virtual ~Worker();

    // Starts Execute; call once, on an object owned by a shared_ptr.
    void Start();

    [[nodiscard]] bool Finished() const { return finished_.load(); }
    // For tests and orderly shutdown: waits until Execute has returned.
    bool WaitFinished(std::chrono::milliseconds timeout);

  protected:
    virtual void Execute() = 0;

  private:
    void MarkFinished();

    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
};

// A handle to a running worker that several threads may replace or read.
class WorkerHandle final {
  public:
    WorkerHandle() = default;
    WorkerHandle(const WorkerHandle&) = delete;
    WorkerHandle& operator=(const WorkerHandle&) = delete;

    void Set(std::shared_ptr<Worker> worker);
    [[nodiscard]] std::shared_ptr<Worker> Get() const;
    [[nodiscard]] explicit operator bool() const { return Get() != nullptr; }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<Worker> worker_;
};

}  // namespace korvale
