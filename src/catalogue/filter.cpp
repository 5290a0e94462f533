/*
 * Parses a one-condition filter expression and tests fields against it. Parse walks the text with
 * Scanner: a column name, then either "=" with a bare or quoted value, or the word like or
 * contains followed by a quoted literal. Any text left after that is rejected. Prepare then lowers
 * the ASCII letters of like and contains literals and splits like patterns at "%" into pieces with
 * anchor flags, which Matches reads; equality keeps the literal as written. The *FilterText
 * helpers build expressions in this grammar, quoting each literal with QuoteFilterLiteral.
 */
#include "filter.h"

#include <algorithm>

#include "ascii_case.h"

namespace korvale {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// A cursor over the expression text with the few steps the grammar needs.
class Scanner final {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_]))
            ++pos_;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Advance() { ++pos_; }

    // Returns an empty view, with the cursor unmoved, when the next character cannot start a name.
    // A digit-first token such as "1x" therefore gives no name.
    std::string_view Name() {
        const std::size_t start = pos_;
        if (!AtEnd() && IsNameStart(text_[pos_])) {
            while (!AtEnd() && IsNameChar(text_[pos_]))
                ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // A quoted literal with doubled quotes; false when the closing quote is missing.
    bool Quoted(std::string& out) {
        Advance();  // the opening quote
        // A doubled quote emits one quote and reading continues; a lone quote ends the literal, so
        // 'it''s' gives it's. Reaching the end without a closing quote returns false, with `out`
        // partly filled.
        while (!AtEnd()) {
            const char c = text_[pos_++];
            if (c != '\'') {
                out.push_back(c);
            } else if (Peek() == '\'') {
                out.push_back('\'');
                Advance();
            } else {
                return true;
            }
        }
        return false;
    }

    // Stops at a blank or a quote. So parent=0 gives "0", while parent=0' leaves the quote for
    // Parse's trailing-text check to reject.
    std::string_view Bare() {
        const std::size_t start = pos_;
        while (!AtEnd() && !IsBlank(text_[pos_]) && text_[pos_] != '\'')
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Finds `piece` (already in lower case) in `text` from `from` on, ignoring the
// case of ASCII letters in `text`.
std::size_t FindFolded(std::string_view text, std::string_view piece, std::size_t from) {
    // An empty piece matches at `from` itself.
    if (piece.empty())
        return from;
    if (text.size() < piece.size())
        return std::string_view::npos;
    const bool hasLetters =
        std::any_of(piece.begin(), piece.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // The pieces are already lowered, so with no lowercase ASCII letter in the piece there is
    // nothing to fold, and a plain find does the same work.
    if (!hasLetters)
        return text.find(piece, from);
    const std::size_t last = text.size() - piece.size();
    // Tries every start from `from` up to text.size() - piece.size(). It returns npos when `from`
    // lies past that last start.
    for (std::size_t i = from; i <= last; ++i) {
        std::size_t k = 0;
        while (k < piece.size() && AsciiLower(text[i + k]) == piece[k])
            ++k;
        if (k == piece.size())
            return i;
    }
    return std::string_view::npos;
}

bool EqualsFolded(std::string_view text, std::string_view piece) {
    // Equal lengths plus a folded match at position 0 give whole-field equality that ignores ASCII
    // case.
    return text.size() == piece.size() && FindFolded(text, piece, 0) == 0;
}

Result<Filter> Invalid(std::string_view expression, const char* why) {
    return Result<Filter>::Error("invalid filter \"" + std::string(expression) + "\": " + why);
}

}  // namespace

Result<Filter> Filter::Parse(std::string_view expression) {
    Filter filter;
    Scanner scan(expression);
    scan.SkipBlanks();
    const std::string_view column = scan.Name();
    if (column.empty())
        return Invalid(expression, "a column name is expected");
    filter.column_ = std::string(column);
    scan.SkipBlanks();

    // "=" needs no blank before or after it, so parent=0 and parent = '0' both parse to the
    // literal "0".
    if (scan.Peek() == '=') {
        scan.Advance();
        scan.SkipBlanks();
        filter.kind_ = Kind::Equals;
        if (scan.Peek() == '\'') {
            if (!scan.Quoted(filter.literal_))
                return Invalid(expression, "a quote is not closed");
        } else {
            const std::string_view bare = scan.Bare();
            if (bare.empty())
                return Invalid(expression, "a value is expected after =");
            filter.literal_ = std::string(bare);
        }
    } else {
        // An empty word, for example when a digit or symbol follows the column, fails both
        // comparisons and gives the error below.
        const std::string_view word = scan.Name();
        if (EqualIgnoringAsciiCase(word, "like")) {
            filter.kind_ = Kind::Like;
        } else if (EqualIgnoringAsciiCase(word, "contains")) {
            filter.kind_ = Kind::Contains;
        } else {
            return Invalid(expression, "=, like or contains is expected after the column");
        }
        scan.SkipBlanks();
        if (scan.Peek() != '\'')
            return Invalid(expression, "a quoted pattern is expected");
        if (!scan.Quoted(filter.literal_))
            return Invalid(expression, "a quote is not closed");
    }
    scan.SkipBlanks();
    // Rejects trailing text such as a second condition ("a=1 b=2").
    if (!scan.AtEnd())
        return Invalid(expression, "unexpected text after the value");
    // Matches reads pieces_.front() for like and contains, so the pieces must be built before the
    // Filter leaves Parse.
    filter.Prepare();
    return filter;
}

void Filter::Prepare() {
    pieces_.clear();
    if (kind_ == Kind::Equals)
        return;
    std::string lowered(literal_.size(), '\0');
    std::transform(literal_.begin(), literal_.end(), lowered.begin(), AsciiLower);
    if (kind_ == Kind::Contains) {
        pieces_.push_back(std::move(lowered));
        return;
    }
    // An empty pattern counts as anchored at both ends and yields one empty piece, so it matches
    // only an empty field.
    anchoredStart_ = lowered.empty() || lowered.front() != '%';
    anchoredEnd_ = lowered.empty() || lowered.back() != '%';
    std::size_t start = 0;
    // Splitting "%ab%%c" gives the pieces "", "ab", "", "c". A leading or trailing "%" leaves an
    // empty head or tail, and "%%" leaves an empty middle piece.
    for (;;) {
        const std::size_t percent = lowered.find('%', start);
        // When no "%" remains, npos - start is still huge, so substr takes the rest of the
        // pattern.
        pieces_.push_back(lowered.substr(start, percent - start));
        if (percent == std::string::npos)
            break;
        start = percent + 1;
    }
}

bool Filter::Matches(std::string_view field) const {
    switch (kind_) {
        case Kind::Equals:
            return field == literal_;
        case Kind::Contains:
            // Contains has exactly one piece, the whole lowered literal, so a "%" in it matches
            // only a "%".
            return FindFolded(field, pieces_.front(), 0) != std::string_view::npos;
        case Kind::Like:
            break;
    }
    // Like: a single piece (no "%") is the whole field.
    if (pieces_.size() == 1)
        return EqualsFolded(field, pieces_.front());
    const std::string& head = pieces_.front();
    const std::string& tail = pieces_.back();
    // Head and tail must fit without overlapping: "ab%ba" rejects "aba", because 3 < 2 + 2.
    if (field.size() < head.size() + tail.size())
        return false;
    // When a pattern is not anchored, its head or tail piece is empty, so skipping that check
    // loses nothing.
    if (anchoredStart_ && FindFolded(field.substr(0, head.size()), head, 0) != 0)
        return false;
    if (anchoredEnd_ && FindFolded(field.substr(field.size() - tail.size()), tail, 0) != 0) {
        return false;
    }
    // The middle pieces in order, each as early as it fits, between head and tail.
    std::size_t pos = head.size();
    const std::size_t limit = field.size() - tail.size();
    // Trace of "%a%b%" on "xbya": the pieces are "", "a", "b", "". "a" is found at 3, so pos
    // becomes 4. "b" is then searched from 4, finds nothing, and the match fails.
    for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
        const std::string& piece = pieces_[i];
        if (piece.empty())
            continue;
        // Cutting the field at `limit` keeps middle pieces out of the tail's bytes.
        const std::size_t at = FindFolded(field.substr(0, limit), piece, pos);
        if (at == std::string_view::npos)
            return false;
        pos = at + piece.size();
    }
    return true;
}

std::string QuoteFilterLiteral(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted.push_back(c);
        if (c == '\'')
            quoted.push_back('\'');
    }
    quoted.push_back('\'');
    return quoted;
}

std::string SearchFilterText(std::string_view keyword) {
    std::string pattern;
    pattern.reserve(keyword.size() + 2);
    pattern.append("%").append(keyword).append("%");
    return "name like " + QuoteFilterLiteral(pattern);
}

std::string LiteralSearchFilterText(std::string_view keyword) {
    return "name contains " + QuoteFilterLiteral(keyword);
}

std::string EqualsFilterText(std::string_view column, std::string_view id) {
    return std::string(column) + "=" + QuoteFilterLiteral(id);
}

}  // namespace korvale
