#include "signature.h"

#include <sodium.h>

#include "atomic_file.h"

namespace korvale {
namespace {

// The public half of the release key; docs/releasing.md tells how releases are signed.
constexpr std::string_view kReleasePublicKeyHex =
    "2f910dc0a09ad33b0d5b08272a2ed87994a973682c5bc352b2a7ef462204df32";

bool SodiumReady() {
    // sodium_init is safe to call from several threads and more than once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<PublicKey> PublicKeyFromHex(std::string_view hex) {
    if (hex.size() != 2 * kPublicKeyBytes)
        return std::nullopt;
    PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return key;
}

std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

const PublicKey& ReleasePublicKey() {
    static const PublicKey key = PublicKeyFromHex(kReleasePublicKeyHex).value_or(PublicKey{});
    return key;
}

bool VerifyDetached(std::string_view message, std::string_view signature, const PublicKey& key) {
    if (signature.size() != kSignatureBytes || !SodiumReady())
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

bool VerifyFileSignature(const std::string& file, std::string_view signature,
                         const PublicKey& key) {
    std::string contents;
    if (!ReadWholeFile(file, contents))
        return false;
    return VerifyDetached(contents, signature, key);
}

}  // namespace korvale
