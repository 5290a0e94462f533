#include "answer_parsers.h"

namespace korvale {
namespace {

constexpr auto npos = std::string_view::npos;

// The value that starts at `begin` and ends before the next LF (and before a
// CR that precedes it: servers that end lines with CR LF mean the same
// value), with the position of that LF; nothing when no LF follows.
struct Value {
    std::string_view text;
    std::size_t lineEnd;
};

std::optional<Value> ValueUpToLf(std::string_view answer, std::size_t begin) {
    if (begin > answer.size())
        return std::nullopt;
    const auto lf = answer.find('\n', begin);
    if (lf == npos)
        return std::nullopt;
    auto text = answer.substr(begin, lf - begin);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return Value{text, lf};
}

// The value after the first `key` found from `from` on.
std::optional<Value> ValueAfterKey(std::string_view answer, std::string_view key,
                                   std::size_t from) {
    if (from > answer.size())
        return std::nullopt;
    const auto at = answer.find(key, from);
    if (at == npos)
        return std::nullopt;
    return ValueUpToLf(answer, at + key.size());
}

}  // namespace

Account ParseAccount(std::string_view answer) {
    const auto user = ValueAfterKey(answer, "=", 0);
    if (!user)
        return {};
    Account account{std::string(user->text), {}};
    if (auto password = ValueAfterKey(answer, "=", user->lineEnd + 1)) {
        account.password = std::string(password->text);
    }
    return account;
}

ListLocations ParseListLocations(std::string_view answer) {
    ListLocations locations;
    const auto area = ValueAfterKey(answer, "\narea=", 0);
    if (!area)
        return locations;
    locations.area = std::string(area->text);

    const auto recommend = ValueAfterKey(answer, "mend=", area->lineEnd + 1);
    if (!recommend)
        return locations;
    locations.recommend = std::string(recommend->text);

    if (auto channel = ValueAfterKey(answer, "nnel=", recommend->lineEnd + 1)) {
        locations.channel = std::string(channel->text);
    }
    return locations;
}

std::optional<std::string> FindInstallerLocation(std::string_view answer) {
    // "apk=" as the very last bytes has nothing after it and offers nothing;
    // ValueAfterKey then finds no LF either.
    const auto installer = ValueAfterKey(answer, "apk=", 0);
    if (!installer)
        return std::nullopt;
    return std::string(installer->text);
}

}  // namespace korvale
