#include "curl_global.h"

#include <atomic>
#include <mutex>

#include <curl/curl.h>

namespace korvale {
namespace {

struct CurlUse {
    std::mutex mutex;
    int transfers = 0;
    std::atomic<bool> aborted{false};
};

// Never destroyed: transfers may still end after static destruction began.
CurlUse& Use() {
    static auto* use = new CurlUse();
    return *use;
}

}  // namespace

CurlGlobal::CurlGlobal() {
    std::lock_guard lock(Use().mutex);
    ok_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Use().aborted.store(false);
}

CurlGlobal::~CurlGlobal() {
    std::lock_guard lock(Use().mutex);
    // With a transfer under way the library stays set up; the process end frees it.
    if (ok_ && Use().transfers == 0)
        curl_global_cleanup();
}

void CurlGlobal::AbortTransfers() {
    Use().aborted.store(true);
}

bool CurlTransfersAborted() {
    return Use().aborted.load();
}

CurlTransferMark::CurlTransferMark() {
    std::lock_guard lock(Use().mutex);
    ++Use().transfers;
}

CurlTransferMark::~CurlTransferMark() {
    std::lock_guard lock(Use().mutex);
    --Use().transfers;
}

}  // namespace korvale
