#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvale {

// The player's only way to a server that speaks HTTP. A redirect is the one
// place where a server names a new address that the player would open without
// asking us, and libVLC follows it to any scheme, local files included. So the
// player talks to this gateway on loopback instead: for each server a port of
// its own, on which the gateway fetches the same request target with libcurl
// (http and https only, TLS fully verified), follows redirects itself only to
// http and https, and hands the answer back unchanged. A refused redirect is
// logged and answered with 502, which the player reports as a failure.
//
// The gateway asks every server for its song titles (ICY metadata), so one
// connection per station start carries both: the player gets the audio alone
// and the titles go to the title listener.
//
// References inside a playlist (relative, root-relative) resolve against the
// loopback address and so come back through the same port.
class StreamGateway final {
  public:
    // Null when no loopback socket can be made.
    [[nodiscard]] static std::unique_ptr<StreamGateway> Start();

    StreamGateway(const StreamGateway&) = delete;
    StreamGateway& operator=(const StreamGateway&) = delete;
    // Ends every exchange in progress and joins its thread.
    ~StreamGateway();

    // The address the player opens for `url`: its loopback form for an address
    // that travels over HTTP, else `url` itself; nullopt when no port could be
    // opened for the server.
    [[nodiscard]] std::optional<std::string> Route(const std::string& url);

    // Told the titles of the exchanges that began during playback `playback`
    // (see BeginPlayback), on the exchange's thread. Setting another listener
    // or none waits until a call in progress has returned.
    using TitleListener = std::function<void(std::uint64_t playback, const std::string& title)>;
    void SetTitleListener(TitleListener listener);

    // A new playback begins: exchanges the player opens from now on belong to
    // it, and those of earlier ones are no longer heard.
    std::uint64_t BeginPlayback();

  private:
    struct Impl;
    explicit StreamGateway(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvale
