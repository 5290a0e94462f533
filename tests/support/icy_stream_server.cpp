/*
 * Serves a looping 440 Hz tone as an endless Sun audio stream on loopback, with ICY metadata
 * blocks for listeners that ask for them. The constructor binds a port the system chooses and
 * starts Accept on its own thread, and Accept starts one Serve thread per connection. Serve reads
 * the request head, answers it, then paces audio in real time through SendAudio. SendAudio counts
 * bytes down to each metadata block and takes that block from NextBlock. Impl's mutex guards the
 * title, the counters, the client lists and the stopping flag. The condition variable wakes
 * sleepers on shutdown and waiters on new counts.
 */
#include "icy_stream_server.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace korvale::test {
namespace {

using Clock = std::chrono::steady_clock;

// At 8000 two-byte samples a second, one second is 16000 bytes, so the lead is 8000 bytes (half a
// second) and each chunk is 800 bytes (50 ms).
constexpr int kSampleRate = 8000;
constexpr int kBytesPerSecond = kSampleRate * 2;
constexpr int kLeadBytes = kBytesPerSecond / 2;    // sent at once
constexpr int kChunkBytes = kBytesPerSecond / 20;  // then every 50 ms
// 4080 bytes, the most that one length byte counting in sixteens can announce.
constexpr int kLargestBlock = 255 * 16;

// Writes four bytes, most significant first.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
}

// Sun audio of unknown length, 16-bit linear PCM, mono, then the tone.
std::string SunAudioHeader() {
    // The four magic bytes and five four-byte fields make a 24-byte header.
    std::string header = ".snd";
    for (std::uint32_t field : {24u, 0xffffffffu, 3u, static_cast<std::uint32_t>(kSampleRate), 1u})
        PutBigEndian(header, field);
    return header;
}

// Built once, on the first call, since a function-local static is initialised only once even when
// Serve threads race. It holds one second of tone, 16000 bytes of big-endian samples; 440 whole
// cycles fit in that second, so repeating it leaves no seam.
const std::string& ToneSecond() {
    static const std::string tone = [] {
        std::string bytes;
        for (int i = 0; i < kSampleRate; ++i) {
            const double phase = 2.0 * std::numbers::pi * 440 * i / kSampleRate;
            const auto bits = static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(8000.0 * std::sin(phase))));
            bytes.push_back(static_cast<char>(bits >> 8));
            bytes.push_back(static_cast<char>(bits & 0xff));
        }
        return bytes;
    }();
    return tone;
}

// Loops over partial sends and returns false on an error or a closed peer; MSG_NOSIGNAL keeps a
// vanished client from raising SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

struct IcyStreamServer::Impl {
    Options options;
    int listenFd = -1;
    int port = 0;
    std::thread acceptor;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::string title;
    int connections = 0;
    int titleRequests = 0;
    int titleBlocks = 0;
    std::vector<int> clientFds;
    std::vector<std::thread> clients;

    void Accept();
    void Serve(int fd);
    // Audio bytes, with a metadata block wherever the interval ends.
    bool SendAudio(int fd, std::string_view audio, int& untilBlock, std::string& lastTitle);
    std::string NextBlock(std::string& lastTitle);
    // False once stopping is set, true when `when` arrives first.
    bool SleepUntil(Clock::time_point when) {
        std::unique_lock lock(mutex);
        return !changed.wait_until(lock, when, [&] { return stopping; });
    }
};

// Runs until the destructor sets stopping and shuts the listening socket, which makes the blocked
// accept return; a connection accepted at that moment is closed. Any other failed accept just
// loops.
void IcyStreamServer::Impl::Accept() {
    for (;;) {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        std::lock_guard lock(mutex);
        if (stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (fd < 0)
            continue;
        // Two-second timeouts keep a send or receive to a stalled client from blocking its thread
        // indefinitely.
        timeval timeout{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        clientFds.push_back(fd);
        clients.emplace_back([this, fd] { Serve(fd); });
    }
}

void IcyStreamServer::Impl::Serve(int fd) {
    std::string request;
    char buffer[1024];
    // Reads until the blank line that ends the head, or up to 16384 bytes; a closed or timed-out
    // connection ends the thread without being counted.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // Matches in any letter case, but only with exactly one space after the colon.
    const bool wantsTitles = Lowered(request).find("icy-metadata: 1") != std::string::npos;
    {
        std::lock_guard lock(mutex);
        ++connections;
        titleRequests += wantsTitles ? 1 : 0;
    }
    changed.notify_all();
    std::string head = options.icyStatusLine ? "ICY 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
    head += "Content-Type: audio/basic\r\nicy-name: Tone\r\n";
    if (wantsTitles)
        head += "icy-metaint: " + std::to_string(options.metaInterval) + "\r\n";
    head += "\r\n";
    if (!SendAll(fd, head.data(), head.size()))
        return;

    // -1 means no metadata blocks. Otherwise the 24 header bytes count toward the first interval,
    // so with 8000 the first block follows 7976 tone bytes.
    int untilBlock = wantsTitles ? options.metaInterval : -1;
    std::string lastTitle;
    if (!SendAudio(fd, SunAudioHeader(), untilBlock, lastTitle))
        return;
    const std::string& tone = ToneSecond();
    const Clock::time_point start = Clock::now();
    std::int64_t sent = 0;
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        // Whole samples only, so that the audio is the tone without a seam.
        const std::int64_t due = (kLeadBytes + elapsed * kBytesPerSecond / 1000000) & ~1;
        if (due - sent < kChunkBytes) {
            // The time at which another full chunk falls due; with sent at 8000, that is 50 ms
            // after start.
            const auto next = start + std::chrono::microseconds((sent + kChunkBytes - kLeadBytes) *
                                                                1000000 / kBytesPerSecond);
            if (!SleepUntil(next))
                return;
            continue;
        }
        std::string audio;
        // Offsets wrap every 16000 bytes, so the tone continues where the previous chunk stopped.
        for (std::int64_t at = sent; at < due; at += 2)
            audio.append(tone,
                         static_cast<std::size_t>(at % static_cast<std::int64_t>(tone.size())), 2);
        sent = due;
        if (!SendAudio(fd, audio, untilBlock, lastTitle))
            return;
    }
}

bool IcyStreamServer::Impl::SendAudio(int fd, std::string_view audio, int& untilBlock,
                                      std::string& lastTitle) {
    while (!audio.empty()) {
        // Splits the audio at the block boundary, and untilBlock carries the remaining count into
        // the next call.
        const std::size_t part = untilBlock < 0
                                     ? audio.size()
                                     : std::min(audio.size(), static_cast<std::size_t>(untilBlock));
        if (!SendAll(fd, audio.data(), part))
            return false;
        audio.remove_prefix(part);
        if (untilBlock < 0)
            continue;
        untilBlock -= static_cast<int>(part);
        if (untilBlock == 0) {
            const std::string block = NextBlock(lastTitle);
            if (!SendAll(fd, block.data(), block.size()))
                return false;
            untilBlock = options.metaInterval;
        }
    }
    return true;
}

std::string IcyStreamServer::Impl::NextBlock(std::string& lastTitle) {
    std::string now;
    {
        std::lock_guard lock(mutex);
        now = title;
    }
    // Servers repeat nothing while the title stays: an empty block says so.
    if (now == lastTitle)
        return std::string(1, '\0');
    lastTitle = now;
    std::string text = "StreamTitle='" + now + "';";
    const std::size_t wanted =
        std::max<std::size_t>(text.size(), static_cast<std::size_t>(options.titleBlockBytes));
    // Example: the title Hi gives StreamTitle='Hi'; of 17 bytes, padded to 32 with length byte 2.
    // Text longer than 4080 bytes is cut there.
    const std::size_t size = std::min<std::size_t>((wanted + 15) / 16 * 16, kLargestBlock);
    text.resize(size, '\0');
    {
        std::lock_guard lock(mutex);
        ++titleBlocks;
    }
    changed.notify_all();
    // The length byte, in sixteens, comes before the padded text.
    return static_cast<char>(size / 16) + text;
}

IcyStreamServer::IcyStreamServer() : IcyStreamServer(Options{}) {}

IcyStreamServer::IcyStreamServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (impl_->listenFd < 0 ||
        ::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl_->listenFd, 8) != 0 ||
        ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (impl_->listenFd >= 0)
            ::close(impl_->listenFd);
        throw std::runtime_error("cannot listen on a loopback port for the ICY stream");
    }
    impl_->port = ntohs(address.sin_port);
    // Started last, once the socket and port are ready. The captured this outlives the thread
    // because the destructor joins it.
    impl_->acceptor = std::thread([this] { impl_->Accept(); });
}

IcyStreamServer::~IcyStreamServer() {
    std::vector<std::thread> clients;
    {
        std::lock_guard lock(impl_->mutex);
        // Accept checks stopping under this same lock, so no connection is registered after this
        // loop has shut every known one.
        impl_->stopping = true;
        // Wakes the accept and every send or receive in progress.
        ::shutdown(impl_->listenFd, SHUT_RDWR);
        for (int fd : impl_->clientFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    impl_->changed.notify_all();
    // The acceptor is joined before the client list is taken, so no thread can be added
    // afterwards.
    impl_->acceptor.join();
    {
        std::lock_guard lock(impl_->mutex);
        clients.swap(impl_->clients);
    }
    for (std::thread& client : clients)
        client.join();
    // Descriptors close only after every thread has ended, so none is reused while a Serve thread
    // still holds it.
    for (int fd : impl_->clientFds)
        ::close(fd);
    ::close(impl_->listenFd);
}

void IcyStreamServer::SetTitle(std::string bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->title = std::move(bytes);
}

// Serve also starts the tone at offset 0 right after the header, so this equals what a connection
// receives, less any metadata blocks.
std::string IcyStreamServer::AudioBytes(std::size_t count) {
    std::string audio = SunAudioHeader();
    const std::string& tone = ToneSecond();
    while (audio.size() < count)
        audio += tone;
    audio.resize(count);
    return audio;
}

std::string IcyStreamServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/stream";
}

int IcyStreamServer::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

int IcyStreamServer::TitleRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->titleRequests;
}

int IcyStreamServer::TitleBlocksSent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->titleBlocks;
}

// Woken by NextBlock's notify after each counted block.
bool IcyStreamServer::WaitForTitleBlocks(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->titleBlocks >= count; });
}

}  // namespace korvale::test
