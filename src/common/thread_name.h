#pragma once

#if defined(__linux__)
#include <pthread.h>
#endif

namespace korvale {

// Names the calling thread (at most 15 characters show), so that tools that
// list a process's threads (top -H, /proc, debuggers) tell ours apart.
inline void NameThisThread(const char* name) {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), name);
#else
    static_cast<void>(name);
#endif
}

}  // namespace korvale
