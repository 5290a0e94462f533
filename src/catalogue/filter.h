#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvale {

// A parsed filter expression of the catalogue tables. The grammar, blanks
// allowed around every part:
//
//   column = value           equality; value bare (parent=0) or quoted
//   column like 'pattern'    pattern match, "%" standing for any run of characters
//   column contains 'text'   the field holds the text, every character literal
//
// A quoted literal is written between single quotes with each quote inside
// doubled; a bare value runs to the next blank and holds no quote. Keywords and
// column names ignore the case of ASCII letters. Anything else is an error.
//
// Matching: equality compares the text exactly, so "parent=0" and
// "parent='0'" select the same rows. "like" and "contains" ignore the case of
// ASCII letters only (Chinese has no case). In a pattern only "%" is special:
// "_", "*", "?" and "[" match themselves, because listeners type them as text.
class Filter final {
  public:
    enum class Kind { Equals, Like, Contains };

    [[nodiscard]] static Result<Filter> Parse(std::string_view expression);

    Kind kind() const { return kind_; }
    const std::string& column() const { return column_; }
    const std::string& literal() const { return literal_; }

    [[nodiscard]] bool Matches(std::string_view field) const;

  private:
    Filter() = default;
    void Prepare();

    Kind kind_ = Kind::Equals;
    std::string column_;
    std::string literal_;
    // For like and contains: the pieces between "%" signs, ASCII letters in
    // lower case, and whether the pattern is anchored at either end.
    std::vector<std::string> pieces_;
    bool anchoredStart_ = false;
    bool anchoredEnd_ = false;
};

// The text between single quotes, each quote inside doubled: a'b -> 'a''b'.
[[nodiscard]] std::string QuoteFilterLiteral(std::string_view text);

// The search filter over station names: name like '%<keyword>%', the keyword
// quoted as above and otherwise unchanged ("%" in it stays a wildcard).
[[nodiscard]] std::string SearchFilterText(std::string_view keyword);

// A filter that finds the keyword in station names with every character taken
// literally: name contains '<keyword>'.
[[nodiscard]] std::string LiteralSearchFilterText(std::string_view keyword);

// column='<id>': the equality filters of the category navigation. The id goes
// between quotes as read from a row; a quote in it (never in a sound list) is
// doubled, so a damaged id selects nothing instead of breaking the expression.
[[nodiscard]] std::string EqualsFilterText(std::string_view column, std::string_view id);

}  // namespace korvale
