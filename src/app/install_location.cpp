#include "install_location.h"

#include <array>
#include <string_view>
#include <system_error>

namespace korvale {

bool InstalledBySystem(const std::filesystem::path& programFolder) {
    // A link into a user folder is judged by where it leads.
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(programFolder, error);
    if (error)
        folder = programFolder.lexically_normal();
    constexpr std::array<std::string_view, 2> kSystemRoots = {"/usr", "/opt"};
    for (std::string_view root : kSystemRoots) {
        const auto relative = folder.lexically_relative(std::filesystem::path(root));
        if (!relative.empty() && *relative.begin() != "..")
            return true;
    }
    return false;
}

}  // namespace korvale
