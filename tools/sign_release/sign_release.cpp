// Signs Korvale's update installers with the release key.
//
//   sign_release keygen SECRET_KEY_FILE     makes a key pair, prints the public key
//   sign_release public-key SECRET_KEY_FILE prints the public key of a secret key file
//   sign_release sign SECRET_KEY_FILE FILE  writes FILE.sig, the signature record
//   sign_release verify PUBLIC_KEY FILE     checks FILE against FILE.sig
//
// A secret key file holds libsodium's 64-byte Ed25519 secret key, raw. The
// program carries the public key as 64 hexadecimal digits (signature.cpp).
// Files are signed with Ed25519ph and read in pieces, so an installer of any
// size is signed and checked without holding it in memory.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "atomic_file.h"
#include "signature.h"

namespace {

using korvale::kPublicKeyBytes;
using korvale::kSecretKeyBytes;
using korvale::kSignatureBytes;

int Usage() {
    std::fprintf(stderr,
                 "usage: sign_release keygen SECRET_KEY_FILE\n"
                 "       sign_release public-key SECRET_KEY_FILE\n"
                 "       sign_release sign SECRET_KEY_FILE FILE\n"
                 "       sign_release verify PUBLIC_KEY_HEX FILE\n");
    return 2;
}

// Clears a secret from memory when it goes.
struct SecretKey {
    unsigned char bytes[kSecretKeyBytes] = {};
    ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
};

bool ReadSecretKey(const char* path, SecretKey& key) {
    std::string bytes;
    if (!korvale::ReadWholeFile(path, bytes) || bytes.size() != kSecretKeyBytes) {
        std::fprintf(stderr, "%s is not a secret key file (%zu bytes expected)\n", path,
                     kSecretKeyBytes);
        sodium_memzero(bytes.data(), bytes.size());
        return false;
    }
    std::memcpy(key.bytes, bytes.data(), kSecretKeyBytes);
    sodium_memzero(bytes.data(), bytes.size());
    return true;
}

std::string PublicKeyHex(const SecretKey& key) {
    unsigned char pk[kPublicKeyBytes];
    crypto_sign_ed25519_sk_to_pk(pk, key.bytes);
    return korvale::ToHex(std::string_view(reinterpret_cast<const char*>(pk), sizeof pk));
}

int KeyGen(const char* path) {
    unsigned char pk[kPublicKeyBytes];
    SecretKey key;
    crypto_sign_keypair(pk, key.bytes);
    // Readable by its owner only, and never over an existing key.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    const bool written =
        ::write(fd, key.bytes, sizeof key.bytes) == static_cast<ssize_t>(sizeof key.bytes);
    if (!written || ::fsync(fd) != 0 || ::close(fd) != 0) {
        std::perror(path);
        ::unlink(path);
        return 1;
    }
    std::printf("%s\n", PublicKeyHex(key).c_str());
    return 0;
}

int PrintPublicKey(const char* path) {
    SecretKey key;
    if (!ReadSecretKey(path, key))
        return 1;
    std::printf("%s\n", PublicKeyHex(key).c_str());
    return 0;
}

int Sign(const char* keyPath, const char* file) {
    SecretKey key;
    if (!ReadSecretKey(keyPath, key))
        return 1;
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(file);
        return 1;
    }
    crypto_sign_state state;
    crypto_sign_init(&state);
    std::vector<unsigned char> piece(korvale::kVerifyPieceBytes);
    std::uint64_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::perror(file);
            ::close(fd);
            return 1;
        }
        if (n == 0)
            break;
        crypto_sign_update(&state, piece.data(), static_cast<unsigned long long>(n));
        size += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    unsigned char signature[kSignatureBytes];
    crypto_sign_final_create(&state, signature, nullptr, key.bytes);
    const std::string target = std::string(file) + ".sig";
    const korvale::Status written = korvale::WriteFileAtomically(
        target,
        korvale::FormatSignatureRecord(
            {size, std::string(reinterpret_cast<const char*>(signature), sizeof signature)}));
    if (!written) {
        std::fprintf(stderr, "%s\n", written.message().c_str());
        return 1;
    }
    std::printf("%s\n", target.c_str());
    return 0;
}

int Verify(const char* keyHex, const char* file) {
    const auto key = korvale::PublicKeyFromHex(keyHex);
    if (!key) {
        std::fprintf(stderr, "the public key must be %zu hexadecimal digits\n",
                     2 * kPublicKeyBytes);
        return 2;
    }
    std::string text;
    if (!korvale::ReadWholeFile(std::string(file) + ".sig", text)) {
        std::fprintf(stderr, "cannot read %s.sig\n", file);
        return 1;
    }
    const auto record = korvale::ParseSignatureRecord(text);
    if (!record) {
        std::fprintf(stderr, "%s.sig is no signature record\n", file);
        return 1;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (record->size && (error || size != *record->size)) {
        std::fprintf(stderr, "%s: its size is not the %llu bytes the record states\n", file,
                     static_cast<unsigned long long>(*record->size));
        return 1;
    }
    if (!korvale::VerifyFileSignature(file, record->signature, *key)) {
        std::fprintf(stderr, "%s: BAD signature\n", file);
        return 1;
    }
    std::printf("%s: good signature\n", file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium cannot start\n");
        return 1;
    }
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3)
        return KeyGen(argv[2]);
    if (command == "public-key" && argc == 3)
        return PrintPublicKey(argv[2]);
    if (command == "sign" && argc == 4)
        return Sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4)
        return Verify(argv[2], argv[3]);
    return Usage();
}
