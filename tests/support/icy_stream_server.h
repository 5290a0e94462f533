#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace korvale::test {

// A station on 127.0.0.1 that announces song titles the way SHOUTcast-style
// servers do: a listener that asks for them ("Icy-MetaData: 1") gets an
// "icy-metaint" header and, after every that many bytes of audio, a metadata
// block (a length byte in sixteens, then "StreamTitle='...';" padded with
// zeros), or a zero-length block while the title stays the same. The audio is
// the 440 Hz tone of AudioStreamServer, paced in real time; each connection
// is served on a thread of its own.
class IcyStreamServer final {
  public:
    struct Options {
        // The status line: "ICY 200 OK" as SHOUTcast sends, or "HTTP/1.0 200 OK".
        bool icyStatusLine = true;
        // Audio bytes between two metadata blocks.
        int metaInterval = 8000;
        // A block with a title is padded to at least this many bytes (at most
        // 4080, the largest a length byte can announce).
        int titleBlockBytes = 0;
    };

    IcyStreamServer();
    explicit IcyStreamServer(Options options);
    IcyStreamServer(const IcyStreamServer&) = delete;
    IcyStreamServer& operator=(const IcyStreamServer&) = delete;
    ~IcyStreamServer();

    // The raw bytes of the title sent from the next block on; empty: none.
    void SetTitle(std::string bytes);

    // The first `count` bytes of audio every connection gets, without the
    // metadata blocks: what a player must be handed.
    [[nodiscard]] static std::string AudioBytes(std::size_t count);

    // "http://127.0.0.1:<port>/stream"
    [[nodiscard]] std::string Url() const;
    // Stream requests received so far, and those that asked for titles.
    [[nodiscard]] int Connections() const;
    [[nodiscard]] int TitleRequests() const;
    // Metadata blocks with a title sent so far, over all connections.
    [[nodiscard]] int TitleBlocksSent() const;
    // Waits until at least `count` title blocks were sent; false at the timeout.
    bool WaitForTitleBlocks(int count, std::chrono::milliseconds timeout) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvale::test
