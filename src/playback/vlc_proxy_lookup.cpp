#include "vlc_proxy_lookup.h"

#include <atomic>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "ascii_case.h"

namespace korvale {
namespace {

std::atomic<bool> answering{false};

}  // namespace

bool IsLoopbackUrl(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return false;
    std::string_view host = url.substr(scheme + 3);
    if (host.starts_with("[")) {
        const auto close = host.find(']');
        return close != std::string_view::npos && host.substr(1, close - 1) == "::1";
    }
    host = host.substr(0, host.find_first_of(":/?#"));
    if (host.find('@') != std::string_view::npos)
        return false;
    if (EqualIgnoringAsciiCase(host, "localhost"))
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (!host.starts_with("127."))
        return false;
    int parts = 2;  // "127" and the one being read
    int digits = 0;
    for (char c : host.substr(4)) {
        if (c == '.') {
            if (digits == 0)
                return false;
            ++parts;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 4 && digits > 0;
}

void AnswerLoopbackProxyLookups() {
    answering.store(true, std::memory_order_relaxed);
}

}  // namespace korvale

#if defined(__linux__)
// libVLC's plug-ins call this libvlccore function through the dynamic linker,
// which finds the program's definition first (the link exports it). Addresses
// elsewhere are answered by libVLC's own, unchanged.
extern "C" char* vlc_getProxyUrl(const char* url) {
    using Lookup = char* (*)(const char*);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "vlc_getProxyUrl"));
    if (url && korvale::answering.load(std::memory_order_relaxed) && korvale::IsLoopbackUrl(url))
        return nullptr;
    return next ? next(url) : nullptr;
}
#endif
