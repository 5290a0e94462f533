#pragma once

#include <string>

#include "fake_directory_server.h"

namespace korvale::test {

// The test authority's certificate and the server identities it or a
// stranger signed, from tests/support/tls (see its README).
[[nodiscard]] std::string TestAuthorityFile();
// "loopback" (127.0.0.1 and localhost, by the test authority), "wrong_name"
// (other.invalid, by the test authority) or "stranger" (127.0.0.1, by an
// authority nobody trusts).
[[nodiscard]] TlsIdentity TestTlsIdentity(const std::string& name);

}  // namespace korvale::test
