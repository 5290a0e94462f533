#pragma once

#include <string>
#include <vector>

namespace korvale {

// The path shown above a drilled list: the category caption, then the name of
// each area or type drilled into, joined by "-". The steps are kept apart, so
// that a step back removes exactly the last name even when a name holds "-"
// itself.
class Breadcrumb final {
  public:
    // Starts again at a category caption.
    void Reset(std::string caption);
    void Push(std::string name);
    // Removes the last step; the first (the caption) always stays.
    void Pop();

    // The steps joined by "-", as the breadcrumb label shows them.
    [[nodiscard]] std::string Text() const;
    [[nodiscard]] std::size_t Depth() const { return steps_.size(); }

  private:
    std::vector<std::string> steps_;
};

}  // namespace korvale
