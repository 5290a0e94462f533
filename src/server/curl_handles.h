#pragma once

#include <memory>
#include <string>

struct curl_slist;

namespace korvale {

// Owners of libcurl's handles, for the HTTP client and the download. libcurl's
// header stays in their .cpp files; to C++ its easy and multi handles are void.
struct CurlEasyCleanup {
    void operator()(void* easy) const;
};
struct CurlMultiCleanup {
    void operator()(void* multi) const;
};
struct CurlListFree {
    void operator()(curl_slist* list) const;
};
using CurlEasy = std::unique_ptr<void, CurlEasyCleanup>;
using CurlMulti = std::unique_ptr<void, CurlMultiCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// A new easy handle with what every request of the program shares: no signals
// (requests run on worker threads), a plain GET, no proxy, not even one the
// environment names, and only `protocols` ("http" or "http,https"), also after
// a redirect. Null when libcurl refuses any of it.
//
// HTTPS is verified fully (the peer's chain against the certificate store and
// its name against the host), with the system's store unless
// UseCertificateAuthorities named another.
[[nodiscard]] CurlEasy NewCurlEasy(const char* protocols);

// For tests with an authority of their own: every handle made from now on
// trusts only the certificates in the PEM file `pemFile`; empty returns to
// the system's store.
void UseCertificateAuthorities(std::string pemFile);

}  // namespace korvale
