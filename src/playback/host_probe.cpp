/*
 * Tells whether a stream's host can be reached. It takes the host and port from the URL, resolves
 * them, and tries a non-blocking TCP connection to each resolved address in turn. A refused
 * connection counts as an answer, since something replied; timeouts and other errors count as
 * silence. The address list and each socket are released by owning objects on every return.
 */
#include "host_probe.h"

#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvale {
namespace {

struct HostPort {
    std::string host;
    std::string port;
};

std::optional<HostPort> SplitAddress(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return std::nullopt;
    const std::string scheme = url.substr(0, schemeEnd);
    std::string authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    HostPort target;
    std::string rest;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        target.host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
    } else {
        const auto colon = authority.find(':');
        target.host = authority.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : authority.substr(colon);
    }
    // A bare ":" with no digits falls back to the scheme's default port; unknown schemes use 80.
    if (rest.size() > 1 && rest.front() == ':')
        target.port = rest.substr(1);
    else if (scheme == "https")
        target.port = "443";
    else if (scheme == "rtsp")
        target.port = "554";
    else if (scheme == "rtmp")
        target.port = "1935";
    else
        target.port = "80";
    if (target.host.empty())
        return std::nullopt;
    return target;
}

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Owns one descriptor and closes it when it leaves scope; copying is deleted so it is closed only
// once.
class Socket final {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

  private:
    int fd_;
};

// True when the host accepted or refused; false when nothing came back in time
// or the network has no route to it.
bool Answers(const addrinfo& address, std::chrono::milliseconds limit) {
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           address.ai_protocol));
    if (socket.fd() < 0)
        return false;
    // An immediate connection or refusal is an answer; any error other than EINPROGRESS counts as
    // no answer.
    if (connect(socket.fd(), address.ai_addr, address.ai_addrlen) == 0)
        return true;
    if (errno == ECONNREFUSED)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd waiting{socket.fd(), POLLOUT, 0};
    // poll gives 0 on timeout and -1 on error; both count as no answer.
    if (poll(&waiting, 1, static_cast<int>(limit.count())) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only says the attempt finished; SO_ERROR tells whether it connected or was
    // refused.
    if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return false;
    return error == 0 || error == ECONNREFUSED;
}

}  // namespace

bool HostAnswers(const std::string& url, std::chrono::milliseconds limit) {
    const auto target = SplitAddress(url);
    if (!target)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // found is also checked for null so the loop and the deleter never get an empty list.
    if (getaddrinfo(target->host.c_str(), target->port.c_str(), &hints, &found) != 0 || !found)
        return false;
    const std::unique_ptr<addrinfo, AddressListDeleter> owned(found);
    // Each address gets the full limit, so with several addresses the total wait can be a multiple
    // of it.
    for (const addrinfo* address = found; address; address = address->ai_next) {
        if (Answers(*address, limit))
            return true;
    }
    return false;
}

}  // namespace korvale
