#include "worker.h"

#include <thread>

namespace korvale {

Worker::~Worker() = default;

void Worker::Start() {
    std::thread([self = shared_from_this()] {
        self->Execute();
        self->MarkFinished();
    }).detach();
}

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

void WorkerHandle::Set(std::shared_ptr<Worker> worker) {
    std::lock_guard lock(mutex_);
    worker_ = std::move(worker);
}

std::shared_ptr<Worker> WorkerHandle::Get() const {
    std::lock_guard lock(mutex_);
    return worker_;
}

}  // namespace korvale
