#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvale::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir final {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& Path() const { return path_; }
    // The folder as the program spells a folder: with a trailing separator.
    std::string Slashed() const { return path_.string() + "/"; }

    void Write(const std::string& name, std::string_view bytes) const;
    [[nodiscard]] std::string Read(const std::string& name) const;
    [[nodiscard]] bool Exists(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

}  // namespace korvale::test
