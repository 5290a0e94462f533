#include "vlc_plugin_filter.h"

#include <algorithm>
#include <array>
#include <atomic>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace korvale {
namespace {

constexpr std::array<std::string_view, 21> kUnusedPlugins = {
    // Video parsers.
    "libpacketizer_avparser_plugin.so",
    "libpacketizer_av1_plugin.so",
    "libpacketizer_dirac_plugin.so",
    "libpacketizer_h264_plugin.so",
    "libpacketizer_hevc_plugin.so",
    "libpacketizer_mpeg4video_plugin.so",
    "libpacketizer_mpegvideo_plugin.so",
    "libpacketizer_vc1_plugin.so",
    // Video and subtitle decoders.
    "libtheora_plugin.so",
    "librawvideo_plugin.so",
    "liboggspots_plugin.so",
    "libspudec_plugin.so",
    "libcvdsub_plugin.so",
    "libsvcdsub_plugin.so",
    // Video containers and tunes that are rendered from files, not streamed.
    "libnuv_plugin.so",
    "libdiracsys_plugin.so",
    "libsid_plugin.so",
    "libsmf_plugin.so",
    "libdmxmus_plugin.so",
    // Streams inside archives, tags of local files.
    "libarchive_plugin.so",
    "libtaglib_plugin.so",
};

std::atomic<bool> refusing{false};

}  // namespace

bool IsUnusedVlcPlugin(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::ranges::find(kUnusedPlugins, name) != kUnusedPlugins.end();
}

void RefuseUnusedVlcPlugins() {
    refusing.store(true, std::memory_order_relaxed);
}

}  // namespace korvale

#if defined(__linux__)
// libVLC loads its plug-ins with dlopen, which the dynamic linker looks up in
// the program before the C library (the link exports this definition), so
// every load in the process passes here first. All but the refused ones go on
// to the next definition unchanged; a refused one fails as a plug-in that
// cannot be loaded does.
extern "C" void* dlopen(const char* file, int mode) noexcept {
    using Open = void* (*)(const char*, int);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && korvale::refusing.load(std::memory_order_relaxed) &&
        korvale::IsUnusedVlcPlugin(file))
        return nullptr;
    return next ? next(file, mode) : nullptr;
}
#endif
