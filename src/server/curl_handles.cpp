/*
 * Defines the deleters for libcurl's handles and builds easy handles with the options every
 * request shares. A test certificate file lives in a mutex-guarded static that NewCurlEasy reads
 * once per handle, so a change affects only handles made afterwards.
 */
#include "curl_handles.h"

#include <mutex>

#include <curl/curl.h>

namespace korvale {
namespace {

struct Authorities {
    std::mutex mutex;
    std::string pemFile;  // empty: the system's store
};

Authorities& TestAuthorities() {
    static Authorities authorities;
    return authorities;
}

std::string AuthoritiesFile() {
    auto& authorities = TestAuthorities();
    // Copied out under the lock, so a concurrent UseCertificateAuthorities cannot change the
    // string while it is read.
    std::lock_guard lock(authorities.mutex);
    return authorities.pemFile;
}

}  // namespace

void UseCertificateAuthorities(std::string pemFile) {
    auto& authorities = TestAuthorities();
    std::lock_guard lock(authorities.mutex);
    authorities.pemFile = std::move(pemFile);
}

void CurlEasyCleanup::operator()(void* easy) const {
    curl_easy_cleanup(easy);
}

void CurlMultiCleanup::operator()(void* multi) const {
    curl_multi_cleanup(multi);
}

void CurlListFree::operator()(curl_slist* list) const {
    curl_slist_free_all(list);
}

CurlEasy NewCurlEasy(const char* protocols) {
    CurlEasy easy(curl_easy_init());
    if (!easy)
        return easy;
    CURL* h = easy.get();
    bool ok = true;
    // Each option is still set after a failure; ok stays false once any call returns other than
    // CURLE_OK.
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols));
    // An empty proxy name switches off the proxies the environment names.
    set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
    set(curl_easy_setopt(h, CURLOPT_NOPROXY, "*"));
    // libcurl's defaults, said out loud: a wrong name or an unknown issuer fails.
    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    // CAPATH is cleared so that only the PEM file's authorities are trusted, not also a directory
    // of them.
    if (const std::string pemFile = AuthoritiesFile(); !pemFile.empty()) {
        set(curl_easy_setopt(h, CURLOPT_CAINFO, pemFile.c_str()));
        set(curl_easy_setopt(h, CURLOPT_CAPATH, nullptr));
    }
    // A refused option discards the handle, so the caller gets null rather than a partly
    // configured one.
    if (!ok)
        easy.reset();
    return easy;
}

}  // namespace korvale
