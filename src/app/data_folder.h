#pragma once

#include <string>

namespace korvale {

// The data folder rule: every "Fonts" (exact letters) in the base path becomes
// "system32", then "kor" and a separator are appended behind a separator.
// Windows: C:\WINDOWS\Fonts -> C:\WINDOWS\system32\kor\ .
[[nodiscard]] std::string DataFolderFromBase(const std::string& basePath, char separator);

}  // namespace korvale
