/*
 * Runs a cpp-httplib server with routes from the caller on a loopback port the system chooses.
 * Routes are added before binding, listening runs on a thread, and the destructor stops the server
 * and then joins that thread.
 */
#include "loopback_http_server.h"

#include <chrono>
#include <stdexcept>

namespace korvale::test {

LoopbackHttpServer::LoopbackHttpServer(const std::function<void(httplib::Server&)>& addRoutes) {
    addRoutes(server_);
    // Binding first yields the port before the thread starts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot bind a loopback port for a test server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that already listens; the wait is brief.
    for (int i = 0; i < 10000 && !server_.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_.stop();
    thread_.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace korvale::test
