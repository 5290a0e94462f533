#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace korvale::test {

inline const std::filesystem::path kNginx = "/usr/sbin/nginx";

// nginx with the shipped configuration, its root, listening port and
// upstream swapped for the test's, run as one foreground process with its
// files under `prefix`; stopped and reaped when destroyed. Every request goes
// to prefix/access.log as "METHOD URI STATUS BYTES".
class Nginx final {
  public:
    Nginx(const std::filesystem::path& prefix, const std::filesystem::path& root, int upstreamPort);
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // Waits until nginx answers; false when it did not in time.
    [[nodiscard]] bool Ready() const;
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path AccessLog() const { return prefix_ / "access.log"; }

  private:
    std::filesystem::path prefix_;
    int port_;
    pid_t pid_ = -1;
};

}  // namespace korvale::test
