#include "curl_handles.h"

#include <curl/curl.h>

namespace korvale {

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
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols));
    // An empty proxy name switches off the proxies the environment names.
    set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
    set(curl_easy_setopt(h, CURLOPT_NOPROXY, "*"));
    if (!ok)
        easy.reset();
    return easy;
}

}  // namespace korvale
