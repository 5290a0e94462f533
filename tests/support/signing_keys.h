#pragma once

#include <array>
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
    // The detached signature of `message`, 64 raw bytes.
    [[nodiscard]] std::string Sign(std::string_view message) const;

  private:
    std::array<unsigned char, 32> public_{};
    std::array<unsigned char, 64> secret_{};
};

}  // namespace korvale::test
