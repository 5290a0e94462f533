#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvale::test {

// A fresh Ed25519 key pair made for one test, standing in for the release key.
class SigningKeys final {
  public:
    SigningKeys();
    ~SigningKeys();
    SigningKeys(const SigningKeys&) = delete;
    SigningKeys& operator=(const SigningKeys&) = delete;

    [[nodiscard]] const std::array<unsigned char, 32>& PublicKey() const { return public_; }
    // The detached Ed25519ph signature of `message`, 64 raw bytes.
    [[nodiscard]] std::string Sign(std::string_view message) const;
    // The signature record a server offers beside `message`, stating its size
    // unless `statedSize` says otherwise (nothing: no size line).
    [[nodiscard]] std::string SignatureRecord(std::string_view message) const;
    [[nodiscard]] std::string SignatureRecord(std::string_view message,
                                              std::optional<std::uint64_t> statedSize) const;
    // The same for a file, read in pieces.
    [[nodiscard]] std::string FileSignatureRecord(const std::string& file) const;

  private:
    std::array<unsigned char, 32> public_{};
    std::array<unsigned char, 64> secret_{};
};

}  // namespace korvale::test
