/*
 * Tells whether a URL names this machine and, on Linux, answers libVLC's proxy question for such
 * URLs with no proxy, passing every other question on to the next definition of vlc_getProxyUrl.
 * Until AnswerLoopbackProxyLookups sets the relaxed atomic flag, every lookup goes on unchanged.
 */
#include "vlc_proxy_lookup.h"

#include <atomic>
#include <string>

#if defined(_WIN32)
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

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
        if (close == std::string_view::npos)
            return false;
        in6_addr address{};
        return ::inet_pton(AF_INET6, std::string(host.substr(1, close - 1)).c_str(), &address) ==
                   1 &&
               IN6_IS_ADDR_LOOPBACK(&address);
    }
    // The host ends at a port colon, path, query or fragment; with none of them the whole rest
    // stays.
    host = host.substr(0, host.find_first_of(":/?#"));
    if (EqualIgnoringAsciiCase(host, "localhost"))
        return true;
    in_addr address{};
    // Any address 127.x.x.x counts, judged by the first octet once in host byte order.
    return ::inet_pton(AF_INET, std::string(host).c_str(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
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
    // Looked up once; when no next definition exists every lookup answers null.
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "vlc_getProxyUrl"));
    if (url && korvale::answering.load(std::memory_order_relaxed) && korvale::IsLoopbackUrl(url))
        return nullptr;
    return next ? next(url) : nullptr;
}
#endif
