/*
 * Runs two kinds of HTTP test servers on 127.0.0.1. Each one starts a background thread in its
 * constructor and stops and joins it in its destructor. PageServer uses httplib to map a request
 * path to a fixed status, content type, body and optional Location, and answers 404 for any other
 * path. RawAnswerServer uses a plain listening socket: for each connection it reads until the end
 * of the request headers, then writes the given bytes unchanged, so it can send answers no HTTP
 * library produces. Both get a free port at construction and build their addresses from it in
 * Url().
 */
#include "loopback_pages.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "file_descriptor.h"

namespace korvale::test {

PageServer::Page::Page(int status, std::string contentType, std::string body, std::string location)
    : status(status),
      contentType(std::move(contentType)),
      body(std::move(body)),
      location(std::move(location)) {}

// The handler thread only reads pages. They are filled before the handler is registered and before
// the thread starts, and the shown code never changes them afterwards.
struct PageServer::Impl {
    std::map<std::string, Page> pages;
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

PageServer::PageServer(std::map<std::string, Page> pages) : impl_(std::make_unique<Impl>()) {
    // A client that leaves mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    impl_->pages = std::move(pages);
    impl_->server.set_keep_alive_timeout(1);
    // The ".*" pattern sends every GET here, but the lookup compares the whole path exactly, so
    // "/raw/" does not find "/raw".
    impl_->server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const auto page = impl_->pages.find(request.path);
        if (page == impl_->pages.end()) {
            response.status = 404;
            response.set_content("<html><body>Not Found</body></html>", "text/html");
            return;
        }
        response.status = page->second.status;
        // A page with an empty location sends no Location header, even with a 3xx status.
        if (!page->second.location.empty())
            response.set_header("Location", page->second.location);
        response.set_content(page->second.body, page->second.contentType.c_str());
    });
    // The system picks the port. A failed bind gives a value that is not positive, so the
    // constructor throws before any thread exists.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0)
        throw std::runtime_error("cannot bind a loopback port for the pages");
    // listen_after_bind blocks in this thread until stop() is called from the destructor.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() reaches only a running loop, and httplib has no signal for it:
    // look briefly (bounded).
    for (int i = 0; i < 10000 && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stop() makes listen_after_bind return, so join() can finish.
PageServer::~PageServer() {
    impl_->server.stop();
    impl_->thread.join();
}

std::string PageServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

struct RawAnswerServer::Impl {
    // If socket() fails, listener holds a negative descriptor, and the constructor turns that into
    // an exception.
    explicit Impl(std::string answer)
        : answer(std::move(answer)), listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}

    void Serve() {
        while (!stopping) {
            // After the destructor shuts down the listener, accept4 fails and the thread returns.
            FileDescriptor client(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.Get() < 0)
                return;
            std::string request;
            char buffer[1024];
            // The request is only read to wait for the blank line ending its headers, or until the
            // peer closes or fails; its content is never examined.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client.Get(), buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // A client that gave up already is no concern of the test.
            (void)!::send(client.Get(), answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    }

    std::string answer;
    FileDescriptor listener;
    // Set by the destructor's thread and read by the serving thread, so it is atomic.
    std::atomic<bool> stopping{false};
    std::thread thread;
    int port = 0;
};

// sin_port stays zero from value-initialisation, so bind takes a free port, and getsockname reads
// it back into address.
RawAnswerServer::RawAnswerServer(std::string answer)
    : impl_(std::make_unique<Impl>(std::move(answer))) {
    const int fd = impl_->listener.Get();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on a loopback port");
    }
    // getsockname gives the port in network byte order.
    impl_->port = ntohs(address.sin_port);
    impl_->thread = std::thread([this] { impl_->Serve(); });
}

// Order matters: stopping is set first, so that after the woken accept fails, or after a
// connection already in progress is answered, the loop ends instead of waiting again.
RawAnswerServer::~RawAnswerServer() {
    impl_->stopping = true;
    // Wakes the accept() the server thread waits in.
    ::shutdown(impl_->listener.Get(), SHUT_RDWR);
    impl_->thread.join();
}

// The path is always "/", since the answer is the same for any request.
std::string RawAnswerServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

}  // namespace korvale::test
