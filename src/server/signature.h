#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// Detached Ed25519ph signatures (libsodium's multi-part crypto_sign: Ed25519
// over the file's SHA-512), so that a file of any size is checked while it is
// read in pieces, never held in memory whole.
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

// The same for the whole contents of `file`, read in pieces of
// kVerifyPieceBytes; false when it cannot be read or `cancelled` turns true.
inline constexpr std::size_t kVerifyPieceBytes = 64 * 1024;
[[nodiscard]] bool VerifyFileSignature(const std::string& file, std::string_view signature,
                                       const PublicKey& key,
                                       const std::function<bool()>& cancelled = {});

// The signature record served beside a release file, text lines ended by LF
// (or CR LF):
//   size=<the file's size in bytes, decimal>     optional
//   ed25519ph=<the signature, 128 hexadecimal digits>
// Any other line, a repeated key or a malformed value makes it no record.
struct SignatureRecord {
    std::optional<std::uint64_t> size;
    std::string signature;  // kSignatureBytes raw bytes
    bool operator==(const SignatureRecord&) const = default;
};
inline constexpr std::size_t kMaxSignatureRecordBytes = 4096;

[[nodiscard]] std::optional<SignatureRecord> ParseSignatureRecord(std::string_view text);
[[nodiscard]] std::string FormatSignatureRecord(const SignatureRecord& record);

}  // namespace korvale
