#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvale {

struct ProbeOptions {
    std::size_t parallel = 8;                    // addresses open at once
    std::chrono::milliseconds timeLimit{10000};  // per address, from its start
};

// What one address gave.
struct ProbeResult {
    bool answered = false;  // a server sent a status line
    long httpStatus = 0;    // of the last answer (after redirects), 0 without one
    std::string contentType;
    bool working = false;           // audio or an HLS playlist arrived
    std::optional<double> seconds;  // to the first audio bytes, when working
    std::string error;              // why it is not working; empty when it is
};

// Opens every address, `options.parallel` at a time, each for at most
// `options.timeLimit`, and ends each as soon as the first bytes of its body
// arrive. Only http and https are opened (redirects followed); other stream
// schemes are reported as not checked. Like the program's own requests, no
// proxy is used, not even one the environment names. Results are in the order
// of `urls`. libcurl's global set-up (CurlGlobal) must be done by the caller.
[[nodiscard]] std::vector<ProbeResult> ProbeAddresses(const std::vector<std::string>& urls,
                                                      const ProbeOptions& options);

}  // namespace korvale
