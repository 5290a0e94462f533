#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace korvale::test {

// A radio station on 127.0.0.1 for tests and benchmarks. It sends a 440 Hz
// tone as 16-bit mono PCM at 8000 Hz (128 kbit/s, the rate of a typical
// station) the way a streaming server does: HTTP 200 without a length, half a
// second at once, then at the pace the sound plays, so a player reaches its
// states at realistic times. The container is the Sun audio format, which
// libVLC recognises at once and which allows an endless stream.
class AudioStreamServer final {
  public:
    enum class Mode {
        Stream,  // serve the stream
        Refuse,  // nothing listens on the port: connections are refused
        Silent,  // connections are accepted, requests read and never answered
    };

    struct Options {
        Mode mode = Mode::Stream;
        // The stream ends after this much sound, as announced in its header, and
        // the server closes the connection. Zero: endless.
        std::chrono::milliseconds endAfter{0};
        // The server closes the connection after this much sound, in the middle
        // of an endless stream. Zero: never.
        std::chrono::milliseconds dropAfter{0};
        // Above zero: the stream goes as HTTP/1.1 chunked transfer, in chunks
        // of at most this many bytes.
        std::size_t chunkBytes = 0;
        // The text served at PlaylistUrl(). Empty: an .m3u naming Url().
        std::string playlist{};
    };

    static constexpr int kSampleRate = 8000;

    AudioStreamServer();
    explicit AudioStreamServer(Options options);
    AudioStreamServer(const AudioStreamServer&) = delete;
    AudioStreamServer& operator=(const AudioStreamServer&) = delete;
    // Ends every connection, also the silent ones.
    ~AudioStreamServer();

    // "http://127.0.0.1:<port>/stream"
    [[nodiscard]] std::string Url() const;
    // A playlist: Options::playlist, or an .m3u whose one entry is Url().
    [[nodiscard]] std::string PlaylistUrl() const;
    [[nodiscard]] int Port() const;

    // Requests for the stream received so far (the playlist's are not counted).
    [[nodiscard]] int Connections() const;
    // Waits until at least `count` stream requests came in; false at the timeout.
    bool WaitForConnections(int count, std::chrono::milliseconds timeout) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvale::test
