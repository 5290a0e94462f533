#pragma once

#include <string>
#include <string_view>

#include "temp_dir.h"

namespace korvale::test {

// Points the program's log at a file of its own, every level included, for
// as long as it lives; the log is closed again afterwards. One at a time.
class CapturedLog final {
  public:
    CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    ~CapturedLog();

    // Everything logged so far.
    [[nodiscard]] std::string Text() const;
    [[nodiscard]] bool Contains(std::string_view piece) const;

  private:
    TempDir dir_;
};

}  // namespace korvale::test
