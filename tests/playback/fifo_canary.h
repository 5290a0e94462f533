#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace korvale::test {

// A named pipe that tells whether anyone opened it. The kernel reports every
// open of it (inotify); a thread waits in a blocking open for writing so that
// a reader that blocks in its own open gets through and is reported too. At
// the end the canary stops watching and opens the pipe itself to let that
// thread go.
class FifoCanary final {
  public:
    explicit FifoCanary(std::filesystem::path path);
    FifoCanary(const FifoCanary&) = delete;
    FifoCanary& operator=(const FifoCanary&) = delete;
    ~FifoCanary();

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    // Whether anyone opened the pipe so far.
    [[nodiscard]] bool Opened();

  private:
    std::filesystem::path path_;
    int watch_ = -1;  // the inotify descriptor
    bool opened_ = false;
    std::thread writer_;
};

}  // namespace korvale::test
