/*
 * The constructor makes the pipe, watches it for opens and starts the writer thread. Opened drains
 * pending events into a flag. The destructor stops watching and then releases the writer.
 */
#include "fifo_canary.h"

#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvale::test {

FifoCanary::FifoCanary(std::filesystem::path path) : path_(std::move(path)) {
    // Fails if the path already exists.
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the canary pipe " + path_.string());
    // Non-blocking, so the read loop in Opened ends once no events remain.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0 || ::inotify_add_watch(watch_, path_.c_str(), IN_OPEN) < 0)
        throw std::runtime_error("cannot watch the canary pipe " + path_.string());
    writer_ = std::thread([this] {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);  // the reader sees an empty file
    });
}

FifoCanary::~FifoCanary() {
    ::close(watch_);
    // A non-blocking read open returns at once and completes the writer's open; joining first
    // would hang if nobody had opened the pipe.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (fd >= 0)
        ::close(fd);
}

bool FifoCanary::Opened() {
    alignas(inotify_event) char events[4096];
    while (::read(watch_, events, sizeof events) > 0)
        opened_ = true;
    return opened_;
}

}  // namespace korvale::test
