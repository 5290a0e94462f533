#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::directory {

// Issued user ids are "k" and the account's number in the database, so every
// service sharing one database issues distinct ids without talking to the
// others.
[[nodiscard]] std::string UserIdOf(std::int64_t accountNumber);
// The account number of a user id we issued; 0 for anything else.
[[nodiscard]] std::int64_t AccountNumberOf(std::string_view userId);
// A fresh random password for a new account.
[[nodiscard]] std::string NewAccountPassword();

}  // namespace korvale::directory
