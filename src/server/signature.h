#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// Detached Ed25519 signatures (libsodium's crypto_sign) over whole files.
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSecretKeyBytes = 64;
inline constexpr std::size_t kSignatureBytes = 64;

using PublicKey = std::array<unsigned char, kPublicKeyBytes>;

// 64 hexadecimal digits; nothing for anything else.
[[nodiscard]] std::optional<PublicKey> PublicKeyFromHex(std::string_view hex);
[[nodiscard]] std::string ToHex(std::string_view bytes);

// The key whose secret half signs this program's releases.
[[nodiscard]] const PublicKey& ReleasePublicKey();

// True when `signature` (kSignatureBytes raw bytes) signs `message` under `key`.
[[nodiscard]] bool VerifyDetached(std::string_view message, std::string_view signature,
                                  const PublicKey& key);

// The same for the whole contents of `file`; false when it cannot be read.
[[nodiscard]] bool VerifyFileSignature(const std::string& file, std::string_view signature,
                                       const PublicKey& key);

}  // namespace korvale
