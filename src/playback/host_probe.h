#pragma once

#include <chrono>
#include <string>

namespace korvale {

// Whether the host of a stream address can be reached at all: its name
// resolves and one of its addresses answers a connection (accepting or
// refusing it) within `limit`. A failed attempt on a host that cannot be
// reached says nothing about the station, only about the network.
[[nodiscard]] bool HostAnswers(const std::string& url,
                               std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

}  // namespace korvale
