#include "signing_keys.h"

#include <stdexcept>

#include <sodium.h>

namespace korvale::test {

SigningKeys::SigningKeys() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    crypto_sign_keypair(public_.data(), secret_.data());
}

SigningKeys::~SigningKeys() {
    sodium_memzero(secret_.data(), secret_.size());
}

std::string SigningKeys::Sign(std::string_view message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_.data());
    return signature;
}

}  // namespace korvale::test
