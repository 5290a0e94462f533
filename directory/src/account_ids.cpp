/*
 * Turns database account numbers into user ids prefixed with "k" and parses them back, and makes
 * random hexadecimal passwords.
 */
#include "account_ids.h"

#include <random>

namespace korvale::directory {
namespace {

constexpr std::string_view kUserIdPrefix = "k";

}  // namespace

std::string UserIdOf(std::int64_t accountNumber) {
    return std::string(kUserIdPrefix) + std::to_string(accountNumber);
}

std::int64_t AccountNumberOf(std::string_view userId) {
    if (userId.substr(0, kUserIdPrefix.size()) != kUserIdPrefix)
        return 0;
    userId.remove_prefix(kUserIdPrefix.size());
    // At most 18 digits keeps the value below the int64 maximum; "k", "x42" and "k4a" all give 0.
    if (userId.empty() || userId.size() > 18)
        return 0;
    std::int64_t number = 0;
    for (char c : userId) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string NewAccountPassword() {
    std::random_device random;
    std::string password;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
        password.push_back(kDigits[random() & 0x0F]);
    return password;
}

}  // namespace korvale::directory
