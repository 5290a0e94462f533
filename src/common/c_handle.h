#pragma once

#include <memory>

namespace korvale {

// Lets a std::unique_ptr own a C library's handle and give it back through the
// library's own release function: CHandle<libvlc_media_t, libvlc_media_release>.
template <auto Release>
struct ReleaseWith {
    template <class T>
    void operator()(T* handle) const {
        Release(handle);
    }
};

template <class T, auto Release>
using CHandle = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace korvale
