/*
 * Checks detached Ed25519ph signatures through libsodium's multi-part crypto_sign API and reads
 * and writes the signature record served beside a release. Both verifiers check the signature's
 * length and libsodium's start-up, feed the bytes to crypto_sign_update and hand the state to
 * Verdict; the file variant reads in kVerifyPieceBytes pieces and asks `cancelled` before each
 * read. ReleasePublicKey decodes the built-in key with PublicKeyFromHex, and ParseSignatureRecord
 * takes only size and ed25519ph lines, each once, which FormatSignatureRecord writes back in that
 * order.
 */
#include "signature.h"

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "file_descriptor.h"

namespace korvale {
namespace {

// The public half of the release key; docs/releasing.md tells how releases are signed.
constexpr std::string_view kReleasePublicKeyHex =
    "2f910dc0a09ad33b0d5b08272a2ed87994a973682c5bc352b2a7ef462204df32";

bool SodiumReady() {
    // sodium_init is safe to call from several threads and more than once.
    static const bool ready = sodium_init() >= 0;
    // Initialised once; if sodium_init fails the answer stays false and every verification returns
    // false.
    return ready;
}

// Either case is accepted: 'b' and 'B' both give 11; -1 marks anything else.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Verdict(crypto_sign_state& state, std::string_view signature, const PublicKey& key) {
    // crypto_sign_final_verify reads exactly kSignatureBytes from the signature, which is why both
    // callers check the length first; 0 means it matches.
    return crypto_sign_final_verify(
               &state, reinterpret_cast<const unsigned char*>(signature.data()), key.data()) == 0;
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
    // Lowercase output: bytes 0x0A 0xFF give 0aff.
    for (unsigned char b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

const PublicKey& ReleasePublicKey() {
    // Decoded on the first call only; later calls return the same object.
    static const PublicKey key = PublicKeyFromHex(kReleasePublicKeyHex).value_or(PublicKey{});
    return key;
}

bool VerifyDetached(std::string_view message, std::string_view signature, const PublicKey& key) {
    if (signature.size() != kSignatureBytes || !SodiumReady())
        return false;
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
    return Verdict(state, signature, key);
}

bool VerifyFileSignature(const std::string& file, std::string_view signature, const PublicKey& key,
                         const std::function<bool()>& cancelled) {
    if (signature.size() != kSignatureBytes || !SodiumReady())
        return false;
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    crypto_sign_state state;
    crypto_sign_init(&state);
    std::vector<unsigned char> piece(kVerifyPieceBytes);
    for (;;) {
        // Asked before every read, including the first; an empty function never cancels.
        if (cancelled && cancelled())
            return false;
        const ssize_t n = ::read(fd.Get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of file: an empty file is verified as the signature over no bytes.
        if (n == 0)
            break;
        crypto_sign_update(&state, piece.data(), static_cast<unsigned long long>(n));
    }
    return Verdict(state, signature, key);
}

std::optional<SignatureRecord> ParseSignatureRecord(std::string_view text) {
    if (text.size() > kMaxSignatureRecordBytes)
        return std::nullopt;
    SignatureRecord record;
    bool signed_ = false;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos)
            return std::nullopt;  // every line ends
        auto line = text.substr(0, lf);
        text.remove_prefix(lf + 1);
        // Only a CR just before the LF is dropped.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const auto key = line.substr(0, equals);
        const auto value = line.substr(equals + 1);
        // A second size line fails `!record.size` and reaches the final else, so the record is
        // rejected.
        if (key == "size" && !record.size) {
            std::uint64_t size = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), size);
            // The whole value must be digits: 12a, +12, an empty value or a number past 2^64-1 are
            // all rejected.
            if (value.empty() || error != std::errc() || end != value.data() + value.size())
                return std::nullopt;
            record.size = size;
        } else if (key == "ed25519ph" && !signed_ && value.size() == 2 * kSignatureBytes) {
            for (std::size_t i = 0; i < kSignatureBytes; ++i) {
                const int high = HexDigit(value[2 * i]);
                const int low = HexDigit(value[2 * i + 1]);
                if (high < 0 || low < 0)
                    return std::nullopt;
                record.signature.push_back(static_cast<char>(high * 16 + low));
            }
            signed_ = true;
        } else {
            return std::nullopt;
        }
    }
    // Empty text, or a record with only a size line, is no record.
    if (!signed_)
        return std::nullopt;
    return record;
}

std::string FormatSignatureRecord(const SignatureRecord& record) {
    std::string text;
    // With a signature of kSignatureBytes the output parses back to an equal record.
    if (record.size)
        text += "size=" + std::to_string(*record.size) + "\n";
    text += "ed25519ph=" + ToHex(record.signature) + "\n";
    return text;
}

}  // namespace korvale
