/*
 * Both functions join names onto the build-configured KORVALE_TEST_TLS_DIR, and an identity is its
 * name with .pem and .key appended.
 */
#include "test_tls.h"

namespace korvale::test {

std::string TestAuthorityFile() {
    return std::string(KORVALE_TEST_TLS_DIR) + "/test_ca.pem";
}

TlsIdentity TestTlsIdentity(const std::string& name) {
    const std::string base = std::string(KORVALE_TEST_TLS_DIR) + "/" + name;
    return {base + ".pem", base + ".key"};
}

}  // namespace korvale::test
