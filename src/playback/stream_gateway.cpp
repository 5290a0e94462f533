/*
 * Start opens a wake pipe and a stop pipe and runs an acceptor thread. Route gives each origin,
 * keyed by OriginKey, a loopback listener, creating one on first use and waking the acceptor. The
 * acceptor polls both pipes plus a snapshot of the listeners and hands each accepted client to a
 * thread of its own running ServeGatewayExchange. Each such thread tags titles with the playback
 * number current when it started. Finished threads are joined after every poll. The destructor
 * raises stopping, writes the stop pipe, and joins the acceptor, then every exchange.
 */
#include "stream_gateway.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "file_descriptor.h"
#include "gateway_address.h"
#include "gateway_exchange.h"
#include "log.h"
#include "thread_name.h"

namespace korvale {
namespace {

// Servers get a port each; beyond this many the oldest port is given up (a
// stream still playing from it keeps its connection).
constexpr std::size_t kMaxPorts = 32;

// One loopback port serving one origin; the socket is shared so the acceptor's snapshot keeps it
// open after Route has dropped the entry.
struct Listener {
    GatewayTarget origin;
    std::string key;
    std::shared_ptr<FileDescriptor> socket;
    int port = 0;
};

// Shared with the thread, which sets it as its last step, so ReapExchanges joins only threads that
// have finished.
struct Exchange {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

// A listening socket on 127.0.0.1 with a port of the system's choice.
std::optional<std::pair<std::shared_ptr<FileDescriptor>, int>> ListenOnLoopback() {
    auto socket = std::make_shared<FileDescriptor>(
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket->Get() < 0)
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zeroed port lets the system choose; getsockname below reads the chosen one back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket->Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket->Get(), 16) != 0 ||
        ::getsockname(socket->Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::nullopt;
    return std::pair{socket, static_cast<int>(ntohs(address.sin_port))};
}

}  // namespace

struct StreamGateway::Impl {
    std::mutex mutex;
    std::vector<Listener> listeners;
    std::list<Exchange> exchanges;
    // Read by the acceptor and passed by reference into every exchange.
    std::atomic<bool> stopping{false};
    // Raised by BeginPlayback; each exchange keeps the value it saw when it was accepted.
    std::atomic<std::uint64_t> playback{0};
    std::mutex titleMutex;  // held while the listener is called or replaced
    TitleListener titleListener;
    // New ports wake the acceptor; the stop is a pipe of its own that nobody
    // drains, so every exchange's wait sees it.
    FileDescriptor wakeRead, wakeWrite, stopRead, stopWrite;
    std::thread acceptor;

    Impl(int wake[2], int stop[2])
        : wakeRead(wake[0]), wakeWrite(wake[1]), stopRead(stop[0]), stopWrite(stop[1]) {}

    // The write's result is ignored: if the pipe is full, it is already readable and the acceptor
    // wakes anyway.
    void Wake() const {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(wakeWrite.Get(), &byte, 1);
    }
    // Reads until the nonblocking pipe is empty, so one wake-up clears every pending byte.
    void DrainWake() const {
        char bytes[64];
        while (::read(wakeRead.Get(), bytes, sizeof bytes) > 0) {
        }
    }
    void Accept();
    void Serve(int client, const GatewayTarget& origin);
    void ReapExchanges();
};

std::unique_ptr<StreamGateway> StreamGateway::Start() {
    int wake[2] = {-1, -1};
    int stop[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(stop, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogError("Stream gateway: no wake-up pipe");
        for (int fd : {wake[0], wake[1]})
            if (fd >= 0)
                ::close(fd);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(wake, stop);
    try {
        // The raw pointer stays valid because the destructor joins this thread before Impl is
        // freed.
        impl->acceptor = std::thread([raw = impl.get()] {
            NameThisThread("kv-gateway");
            raw->Accept();
        });
    } catch (const std::system_error& error) {
        LogError(std::string("Stream gateway: no thread: ") + error.what());
        return nullptr;
    }
    return std::unique_ptr<StreamGateway>(new StreamGateway(std::move(impl)));
}

StreamGateway::StreamGateway(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

StreamGateway::~StreamGateway() {
    // Set before the stop byte so the woken acceptor sees it and returns; the byte is never read,
    // so every exchange waiting on stopRead sees it too.
    impl_->stopping = true;
    const char byte = 0;
    [[maybe_unused]] auto written = ::write(impl_->stopWrite.Get(), &byte, 1);
    // The acceptor is joined first, so no exchange is added while the list is walked.
    impl_->acceptor.join();
    for (Exchange& exchange : impl_->exchanges)
        exchange.thread.join();
}

std::optional<std::string> StreamGateway::Route(const std::string& url) {
    const auto split = SplitGatewayAddress(url);
    // An address that SplitGatewayAddress does not split goes to the player as it is.
    if (!split)
        return url;
    std::lock_guard lock(impl_->mutex);
    auto& listeners = impl_->listeners;
    // A playlist's entry that already names one of our ports stays as it is.
    for (const Listener& listener : listeners) {
        // An entry already naming one of our ports is returned unchanged, so it is not routed
        // through a second port.
        if (split->hostPort == "127.0.0.1:" + std::to_string(listener.port))
            return url;
    }
    const std::string key = OriginKey(*split);
    auto found = std::ranges::find(listeners, key, &Listener::key);
    if (found == listeners.end()) {
        auto socket = ListenOnLoopback();
        if (!socket) {
            LogError("Stream gateway: no loopback port for " + url);
            return std::nullopt;
        }
        // The oldest entry is dropped; its socket closes once the acceptor's next snapshot lets go
        // of it.
        if (listeners.size() >= kMaxPorts)
            listeners.erase(listeners.begin());
        listeners.push_back({*split, key, socket->first, socket->second});
        found = listeners.end() - 1;
        // Makes the acceptor poll again with the new socket in its set.
        impl_->Wake();
    }
    return LoopbackAddress(*split, found->port);
}

void StreamGateway::SetTitleListener(TitleListener listener) {
    std::lock_guard lock(impl_->titleMutex);
    impl_->titleListener = std::move(listener);
}

std::uint64_t StreamGateway::BeginPlayback() {
    return ++impl_->playback;
}

void StreamGateway::Impl::Accept() {
    for (;;) {
        // The two pipes fill slots 0 and 1, so waits[i] for i ≥ 2 matches watched[i - 2].
        std::vector<pollfd> waits{{wakeRead.Get(), POLLIN, 0}, {stopRead.Get(), POLLIN, 0}};
        std::vector<Listener> watched;
        {
            std::lock_guard lock(mutex);
            watched = listeners;  // shares the sockets: a port given up meanwhile stays open
        }
        for (const Listener& listener : watched)
            waits.push_back({listener.socket->Get(), POLLIN, 0});
        // Waits without a timeout; an interrupted poll just goes round again, and any other
        // failure ends the acceptor.
        if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            return;
        if (stopping)
            return;
        if (waits[0].revents)
            DrainWake();
        for (std::size_t i = 2; i < waits.size(); ++i) {
            if (!(waits[i].revents & POLLIN))
                continue;
            const int client =
                ::accept4(watched[i - 2].socket->Get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                Serve(client, watched[i - 2].origin);
        }
        // Serve and ReapExchanges run only on this thread, and the destructor touches the list
        // only after joining it, so the list needs no lock.
        ReapExchanges();
    }
}

void StreamGateway::Impl::Serve(int client, const GatewayTarget& origin) {
    // The client descriptor closes when the last copy goes: at return if no thread starts,
    // otherwise when the thread's function is destroyed.
    auto owned = std::make_shared<FileDescriptor>(client);
    Exchange exchange;
    try {
        exchange.thread =
            std::thread([this, owned, origin, done = exchange.done, playback = playback.load()] {
                NameThisThread("kv-exchange");
                ServeGatewayExchange(owned->Get(), origin, stopping, stopRead.Get(),
                                     [this, playback](const std::string& title) {
                                         // Held across the call, which is why SetTitleListener
                                         // waits for a call in progress.
                                         std::lock_guard lock(titleMutex);
                                         if (titleListener)
                                             titleListener(playback, title);
                                     });
                done->store(true);
            });
    } catch (const std::system_error& error) {
        LogError(std::string("Stream gateway: no thread for a request: ") + error.what());
        return;
    }
    exchanges.push_back(std::move(exchange));
}

void StreamGateway::Impl::ReapExchanges() {
    exchanges.remove_if([](Exchange& exchange) {
        if (!exchange.done->load())
            return false;
        // Cannot stall: the thread has finished its last statement.
        exchange.thread.join();
        return true;
    });
}

}  // namespace korvale
