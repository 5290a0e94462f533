#include "worker.h"

#include <exception>
#include <string>
#include <system_error>

#include "log.h"
#include "thread_name.h"

namespace korvale {

Worker::~Worker() = default;

void Worker::Run() {
    std::string failure;
    try {
        Execute();
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "an exception of unknown type";
    }
    if (!failure.empty()) {
        // A worker that cannot go on ends alone; the program goes on.
        try {
            LogError("A worker ended on an exception: " + failure);
            ExecuteFailed(failure);
        } catch (...) {
            // Nothing is left to tell, and nothing may leave the thread.
        }
    }
    MarkFinished();
}

void Worker::ExecuteFailed(const std::string&) {}

void Worker::MarkFinished() {
    {
        std::lock_guard lock(mutex_);
        finished_.store(true);
    }
    cv_.notify_all();
}

bool Worker::WaitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return finished_.load(); });
}

WorkerHandle::~WorkerHandle() {
    Join();
}

Status WorkerHandle::Start(std::shared_ptr<Worker> worker) {
    std::lock_guard lock(mutex_);
    JoinFinished();
    current_ = worker;
    try {
        // The handle keeps the worker until it has joined the thread, so the
        // thread may use it without a reference of its own.
        std::thread thread([job = worker.get()] {
            NameThisThread("kv-worker");
            job->Run();
        });
        threads_.push_back({std::move(worker), std::move(thread)});
        return {};
    } catch (const std::system_error& error) {
        worker->MarkFinished();
        const std::string message = std::string("cannot start a worker thread: ") + error.what();
        LogError(message);
        return Status::Error(message);
    }
}

// Threads that have ended cost nothing to join; joining them as new ones start
// keeps a handle that replaces its worker often from piling them up.
void WorkerHandle::JoinFinished() {
    std::erase_if(threads_, [](Thread& t) {
        if (!t.worker->Finished())
            return false;
        t.thread.join();
        return true;
    });
}

std::shared_ptr<Worker> WorkerHandle::Get() const {
    std::lock_guard lock(mutex_);
    return current_;
}

bool WorkerHandle::Running() const {
    std::lock_guard lock(mutex_);
    return current_ && !current_->Finished();
}

void WorkerHandle::Join() {
    for (;;) {
        std::vector<Thread> started;
        {
            std::lock_guard lock(mutex_);
            if (threads_.empty()) {
                current_.reset();
                return;
            }
            started.swap(threads_);
        }
        // Outside the lock: a worker being joined may still start another.
        for (Thread& t : started)
            t.thread.join();
    }
}

}  // namespace korvale
