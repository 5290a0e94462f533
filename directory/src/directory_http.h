#pragma once

#include <memory>
#include <string>
#include <thread>

#include "directory_answers.h"

namespace httplib {
class Server;
}

namespace korvale::directory {

// Serves DirectoryAnswers over HTTP on its own threads until destroyed. Only
// GET is taken; request lines and headers beyond a few KiB and any body are
// refused by the web layer with a 4xx before they reach the answers.
class DirectoryHttp final {
  public:
    explicit DirectoryHttp(const DirectoryAnswers& answers);
    ~DirectoryHttp();
    DirectoryHttp(const DirectoryHttp&) = delete;
    DirectoryHttp& operator=(const DirectoryHttp&) = delete;

    // Also serves the files under `folder` at the root, for a machine without
    // a web server in front; call before Start.
    void ServeStaticFolder(std::string folder) { staticFolder_ = std::move(folder); }
    // Listens on `host`:`port` (a free port when 0); false when it cannot.
    [[nodiscard]] bool Start(const std::string& host, int port);
    [[nodiscard]] int Port() const { return port_; }
    void Stop();

  private:
    const DirectoryAnswers& answers_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string staticFolder_;
    int port_ = 0;
};

}  // namespace korvale::directory
