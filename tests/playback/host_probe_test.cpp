// Whether a failed address's host can be reached, on loopback sockets.
#include "host_probe.h"

#include <string>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvale {
namespace {

using namespace std::chrono_literals;

// A loopback TCP port, listening or (once closed) refusing.
class LoopbackPort final {
  public:
    LoopbackPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 4) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() { Close(); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    void Close() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    [[nodiscard]] int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(HostProbe, AHostThatAcceptsOrRefusesAnswersAndAnUnknownNameDoesNot) {
    LoopbackPort listening;
    LoopbackPort refusing;
    ASSERT_NE(listening.port(), 0);
    ASSERT_NE(refusing.port(), 0);
    refusing.Close();
    const std::string listeningAt = "127.0.0.1:" + std::to_string(listening.port());
    const std::string refusingAt = "127.0.0.1:" + std::to_string(refusing.port());
    const struct {
        std::string url;
        bool answers;
    } cases[] = {
        {"http://" + listeningAt + "/stream", true},
        {"http://user@" + listeningAt + "/s?x=1", true},
        {"mmsh://" + listeningAt, true},
        {"http://" + refusingAt + "/stream", true},
        {"http://station.invalid/stream", false},
        {"http://station.invalid:8000/", false},
        {"not an address", false},
        {"http:///no-host", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostAnswers(c.url, 2s), c.answers) << c.url;
}

}  // namespace
}  // namespace korvale
