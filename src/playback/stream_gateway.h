#pragma once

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

  private:
    struct Impl;
    explicit StreamGateway(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvale
