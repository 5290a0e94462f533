#include "session.h"

#include <new>

namespace korvale {

Session::~Session() {
    JoinWorkers(*this);
}

Session& TheSession() {
    // Placement into static storage without a destructor: see the header.
    alignas(Session) static unsigned char storage[sizeof(Session)];
    static Session* const session = new (storage) Session();
    return *session;
}

void JoinWorkers(Session& s) {
    for (WorkerHandle* handle : {&s.SyncWorker, &s.LogoWorker, &s.PlayWorker, &s.ManualChecker})
        handle->Join();
}

}  // namespace korvale
