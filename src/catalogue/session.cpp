#include "session.h"

#include <new>

namespace korvale {

Session& TheSession() {
    // Placement into static storage without a destructor: see the header.
    alignas(Session) static unsigned char storage[sizeof(Session)];
    static Session* const session = new (storage) Session();
    return *session;
}

}  // namespace korvale
