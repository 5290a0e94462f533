#include "directory_http.h"

#include <chrono>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace korvale::directory {
namespace {

// Nothing the program sends has a body.
constexpr std::size_t kMaxBodyBytes = 0;
// The library gives each open connection a thread of its pool for as long as
// it stays open, so the pool must outnumber the connections nginx keeps to
// this instance (its upstream keepalive), or requests queue behind idle ones.
constexpr std::size_t kThreads = 48;
constexpr std::size_t kRequestsPerConnection = 10000;

}  // namespace

DirectoryHttp::DirectoryHttp(const DirectoryAnswers& answers) : answers_(answers) {}

DirectoryHttp::~DirectoryHttp() {
    Stop();
}

bool DirectoryHttp::Start(const std::string& host, int port) {
    server_ = std::make_unique<httplib::Server>();
    server_->set_payload_max_length(kMaxBodyBytes);
    // The library takes ownership of the pool it is given.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server_->set_keep_alive_max_count(kRequestsPerConnection);
    server_->set_keep_alive_timeout(5);
    server_->set_read_timeout(10, 0);
    // Answers go out in two writes (head, body); without TCP_NODELAY the body
    // waits for the peer's delayed acknowledgement, some 40 ms per request.
    server_->set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    });
    if (!staticFolder_.empty() && !server_->set_mount_point("/", staticFolder_))
        return false;
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        QueryValues query(request.params.begin(), request.params.end());
        const auto reply = answers_.Answer(request.path, query, request.get_header_value("Host"));
        response.status = reply.status;
        response.set_header("Cache-Control", "no-store");
        response.set_content(reply.body, "text/plain");
    });
    const auto refuse = [](const httplib::Request&, httplib::Response& response) {
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
        response.set_content("method not allowed\n", "text/plain");
    };
    server_->Post(".*", refuse);
    server_->Put(".*", refuse);
    server_->Patch(".*", refuse);
    server_->Delete(".*", refuse);
    server_->Options(".*", refuse);

    if (port == 0) {
        port_ = server_->bind_to_any_port(host);
        if (port_ <= 0)
            return false;
    } else if (!server_->bind_to_port(host, port)) {
        return false;
    } else {
        port_ = port;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The port takes connections already; stop() needs the loop running, and
    // the library offers no signal for that, so look briefly (bounded).
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void DirectoryHttp::Stop() {
    if (!server_)
        return;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

}  // namespace korvale::directory
