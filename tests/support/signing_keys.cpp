/*
 * Holds a fresh Ed25519 key pair from libsodium and makes prehashed (Ed25519ph) signatures of
 * strings or files. Each signature is written as a text record: an optional size line, then the
 * signature in lowercase hex. The secret key is zeroed on destruction.
 */
#include "signing_keys.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include <sodium.h>

namespace korvale::test {
namespace {

// Written here by hand, apart from the program's own writer, so that the
// tests check the record's layout rather than repeat it.
std::string Record(std::optional<std::uint64_t> size, const std::string& signature) {
    // Each byte becomes two hex digits, high nibble first, so 64 signature bytes give 128
    // characters.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    if (size)
        text += "size=" + std::to_string(*size) + "\n";
    text += "ed25519ph=";
    for (unsigned char b : signature) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text + "\n";
}

}  // namespace

SigningKeys::SigningKeys() {
    // Each instance calls sodium_init, which returns a negative value only on failure, so calls
    // after the first also pass.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    crypto_sign_keypair(public_.data(), secret_.data());
}

SigningKeys::~SigningKeys() {
    sodium_memzero(secret_.data(), secret_.size());
}

std::string SigningKeys::Sign(std::string_view message) const {
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             secret_.data());
    return signature;
}

std::string SigningKeys::SignatureRecord(std::string_view message) const {
    return SignatureRecord(message, message.size());
}

// statedSize may differ from the message's length or be absent, so tests can build records that
// disagree with the data.
std::string SigningKeys::SignatureRecord(std::string_view message,
                                         std::optional<std::uint64_t> statedSize) const {
    return Record(statedSize, Sign(message));
}

std::string SigningKeys::FileSignatureRecord(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    crypto_sign_state state;
    crypto_sign_init(&state);
    std::vector<char> piece(1 << 20);
    std::uint64_t size = 0;
    // The last read fails on a partial piece but still sets gcount, so the condition also hashes
    // that tail; size totals the bytes hashed.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                           static_cast<unsigned long long>(in.gcount()));
        size += static_cast<std::uint64_t>(in.gcount());
    }
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             secret_.data());
    return Record(size, signature);
}

}  // namespace korvale::test
