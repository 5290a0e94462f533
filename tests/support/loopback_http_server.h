#pragma once

#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

namespace korvale::test {

// A cpp-httplib server on 127.0.0.1 at a port of the system's choice, with the
// routes `addRoutes` gives it, listening from construction until destruction.
class LoopbackHttpServer final {
  public:
    explicit LoopbackHttpServer(const std::function<void(httplib::Server&)>& addRoutes);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port><path>"
    [[nodiscard]] std::string Url(const std::string& path) const;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace korvale::test
