#include "audio_stream_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvale::test {
namespace {

using Clock = std::chrono::steady_clock;

// Each sample is two bytes of 16-bit PCM, written high byte first to match the big-endian header.
constexpr int kBytesPerSample = 2;
constexpr int kToneHz = 440;
// That is 4000 samples at 8000 Hz; the first SendNext call sends them even though no time has
// passed.
constexpr std::int64_t kLeadSamples = AudioStreamServer::kSampleRate / 2;    // sent at once
// That is 400 samples. SendNext waits while less than this is due, so each later write carries at
// least 50 ms of sound, except the remainder right before a limit.
constexpr std::int64_t kChunkSamples = AudioStreamServer::kSampleRate / 20;  // then every 50 ms
// Written as the header's data size when no end is announced, so the stream states no length.
constexpr std::uint32_t kUnknownSize = 0xffffffffu;

// Converts a duration to samples at 8000 Hz, truncating: 250 ms gives 250 * 8000 / 1000 = 2000.
std::int64_t Samples(std::chrono::milliseconds span) {
    return span.count() * AudioStreamServer::kSampleRate / 1000;
}

// Appends the four bytes of value, most significant first: 24 gives 00 00 00 18.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
}

// Sun audio header: magic, data offset, data size, 16-bit linear PCM, rate, mono.
std::string SunAudioHeader(std::uint32_t dataBytes) {
    std::string header = ".snd";
    // The header is six 4-byte fields, 24 bytes in all, so the sound starts right after it.
    PutBigEndian(header, 24);
    // For endAfter of 1 s this is 8000 samples * 2 = 16000 bytes.
    PutBigEndian(header, dataBytes);
    PutBigEndian(header, 3);
    PutBigEndian(header, AudioStreamServer::kSampleRate);
    PutBigEndian(header, 1);
    return header;
}

// One second of the tone, big-endian; a whole number of periods, so it loops
// without a click.
const std::string& ToneSecond() {
    // Built once on first use by a function-local static, which C++ initialises thread-safely, and
    // shared by every listener.
    static const std::string tone = [] {
        std::string bytes;
        for (int i = 0; i < AudioStreamServer::kSampleRate; ++i) {
            // 440 whole periods fit in 8000 samples, so sample 8000 would have the phase of sample
            // 0 and the wrap in SendNext joins without a jump.
            double phase = 2.0 * std::numbers::pi * kToneHz * i / AudioStreamServer::kSampleRate;
            // Amplitude 8000 of a possible 32767, rounded to the nearest integer.
            auto sample = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(phase)));
            auto bits = static_cast<std::uint16_t>(sample);
            bytes.push_back(static_cast<char>(bits >> 8));
            bytes.push_back(static_cast<char>(bits & 0xff));
        }
        return bytes;
    }();
    return tone;
}

// One listener's position in the stream.
struct Listener {
    // Each connection paces itself from the moment Serve creates its Listener, not from the
    // server's start.
    Clock::time_point start = Clock::now();
    std::int64_t sent = 0;    // samples sent
    std::int64_t limit = -1;  // samples after which the connection closes; -1: never
    bool headerSent = false;
    // The data size written into this listener's header; endAfter alone changes it.
    std::uint32_t announced = kUnknownSize;
};

}  // namespace

// mutex guards connections and stopping, and changed is signalled whenever either of them moves.
struct AudioStreamServer::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // The bound, never-listening socket of Refuse mode; -1 in the other modes.
    int refusingSocket = -1;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    int connections = 0;
    bool stopping = false;

    void Start();
    void StartRefusing();
    void Serve(httplib::Response& response);
    void HoldUntilStopped();
    bool SendNext(Listener& listener, httplib::DataSink& sink);
    // Waits until `when` or the server's end; false at the end.
    bool SleepUntil(Clock::time_point when);
};

void AudioStreamServer::Impl::Start() {
    // A listener that goes away makes the next write fail; that must not end
    // the test program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    server.set_write_timeout(std::chrono::seconds(2));
    // The counter rises before the mode is checked, so Silent requests are counted too, and any
    // WaitForConnections caller wakes.
    server.Get("/stream", [this](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            ++connections;
        }
        changed.notify_all();
        if (options.mode == Mode::Silent) {
            // Blocks this worker until the destructor sets stopping; only then does the 503 go
            // out.
            HoldUntilStopped();
            response.status = 503;
            return;
        }
        Serve(response);
    });
    server.Get("/playlist.m3u", [this](const httplib::Request&, httplib::Response& response) {
        std::string text = options.playlist;
        if (text.empty()) {
            text =
                "#EXTM3U\n#EXTINF:-1,Tone\nhttp://127.0.0.1:" + std::to_string(port) + "/stream\n";
        }
        response.set_content(text, "audio/x-mpegurl");
    });
    // A value of zero or below means no port could be bound.
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("cannot bind a loopback port for the stream");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() only reaches a server that already listens; the wait is brief.
    for (int i = 0; i < 10000 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void AudioStreamServer::Impl::StartRefusing() {
    // A bound socket that never listens keeps the port ours and answers every
    // connection attempt with a reset.
    refusingSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose; getsockname then reads back the chosen port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (refusingSocket < 0 ||
        ::bind(refusingSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(refusingSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot reserve a loopback port");
    }
    port = ntohs(address.sin_port);
}

void AudioStreamServer::Impl::Serve(httplib::Response& response) {
    // Shared because the provider lambdas outlive Serve and are called again for every piece of
    // the body.
    auto listener = std::make_shared<Listener>();
    // endAfter wins when both are set, and only endAfter announces a size in the header.
    if (options.endAfter.count() > 0) {
        listener->limit = Samples(options.endAfter);
        listener->announced = static_cast<std::uint32_t>(listener->limit * kBytesPerSample);
    } else if (options.dropAfter.count() > 0) {
        listener->limit = Samples(options.dropAfter);
    }
    response.status = 200;
    response.set_header("Cache-Control", "no-cache");
    if (options.chunkBytes > 0) {
        response.set_chunked_content_provider(
            "audio/basic", [this, listener](std::size_t, httplib::DataSink& sink) {
                // True means either data was written or a pacing wait ended normally; httplib then
                // calls the provider again.
                if (SendNext(*listener, sink))
                    return true;
                // The announced end: the last chunk says so.
                if (listener->limit >= 0 && listener->sent >= listener->limit) {
                    sink.done();
                    return true;
                }
                // A failed write or the server stopping ends the connection without a final chunk.
                return false;
            });
        return;
    }
    // Without a length or chunking, the body runs until the provider returns false and the
    // connection closes.
    response.set_content_provider("audio/basic",
                                  [this, listener](std::size_t, httplib::DataSink& sink) {
                                      return SendNext(*listener, sink);
                                  });
}

void AudioStreamServer::Impl::HoldUntilStopped() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return stopping; });
}

bool AudioStreamServer::Impl::SleepUntil(Clock::time_point when) {
    std::unique_lock lock(mutex);
    // wait_until returns the predicate, which is true when stopping was set, so it is inverted:
    // true means the deadline passed normally.
    return !changed.wait_until(lock, when, [&] { return stopping; });
}

bool AudioStreamServer::Impl::SendNext(Listener& listener, httplib::DataSink& sink) {
    if (!listener.headerSent) {
        std::string header = SunAudioHeader(listener.announced);
        // Marked before the write, so even after a failed write the header is never sent twice.
        listener.headerSent = true;
        if (!sink.write(header.data(), header.size()))
            return false;
    }
    // Returning false closes the connection: the end of a stream without a
    // length, whether it was announced or not.
    if (listener.limit >= 0 && listener.sent >= listener.limit)
        return false;

    // Due samples grow with real time on top of the lead: 300 ms after start, due = 4000 + 300000
    // * 8000 / 1000000 = 6400.
    auto elapsed = Clock::now() - listener.start;
    std::int64_t due =
        kLeadSamples + std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                           kSampleRate / 1000000;
    if (listener.limit >= 0)
        due = std::min(due, listener.limit);
    // If too little is due, sleep until 400 samples past sent are due: with sent = 4000, nextDue =
    // start + 50 ms. At the limit the short remainder is sent at once instead, for example 200
    // samples with limit 8000 and sent 7800.
    if (due - listener.sent < kChunkSamples && (listener.limit < 0 || due < listener.limit)) {
        auto nextDue = listener.start +
                       std::chrono::microseconds((listener.sent + kChunkSamples - kLeadSamples) *
                                                 1000000 / kSampleRate);
        // Returns true without writing, so httplib calls again and due is recomputed.
        return SleepUntil(nextDue);
    }

    const std::string& tone = ToneSecond();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>((due - listener.sent) * kBytesPerSample));
    for (std::int64_t sample = listener.sent; sample < due; ++sample) {
        // Reads the tone modulo its length: sample 8001 takes bytes 2 and 3.
        auto at = static_cast<std::size_t>((sample % kSampleRate) * kBytesPerSample);
        bytes.append(tone, at, kBytesPerSample);
    }
    // Advanced before writing, so a failed write still counts these samples as sent.
    listener.sent = due;
    if (options.chunkBytes == 0)
        return sink.write(bytes.data(), bytes.size());
    // Splits one paced piece into writes of at most chunkBytes: 400 samples are 800 bytes, which
    // with chunkBytes 300 go out as 300, 300 and 200.
    for (std::size_t at = 0; at < bytes.size(); at += options.chunkBytes) {
        if (!sink.write(bytes.data() + at, std::min(options.chunkBytes, bytes.size() - at)))
            return false;
    }
    return true;
}

AudioStreamServer::AudioStreamServer() : AudioStreamServer(Options{}) {}

AudioStreamServer::AudioStreamServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    if (options.mode == Mode::Refuse) {
        impl_->StartRefusing();
    } else {
        impl_->Start();
    }
}

AudioStreamServer::~AudioStreamServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // stopping is set and announced before stop(), so handlers held in HoldUntilStopped or
        // SleepUntil return and the join can finish.
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    if (impl_->thread.joinable()) {
        impl_->server.stop();
        impl_->thread.join();
    }
    if (impl_->refusingSocket >= 0)
        ::close(impl_->refusingSocket);
}

// In Refuse mode this is the reserved socket's port, so connections to it are refused.
std::string AudioStreamServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/stream";
}

std::string AudioStreamServer::PlaylistUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/playlist.m3u";
}

int AudioStreamServer::Port() const {
    return impl_->port;
}

int AudioStreamServer::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

bool AudioStreamServer::WaitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // With a predicate, wait_for returns its final value, so false means the timeout came first.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->connections >= count; });
}

}  // namespace korvale::test
