#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// The account file (kAccountFile) in the data folder: user id, password,
// program version and distribution channel, one per line, CR LF between the
// lines and no line end after the last. The update reminder marker
// (kReminderMarkerFile) is an empty file whose presence asks for update
// reminders at start.

struct AccountFile {
    std::string userId;
    std::string password;
    std::string version;
    std::string channel;
    bool operator==(const AccountFile&) const = default;
};

[[nodiscard]] std::string AccountFilePath(const std::string& dataDir);
[[nodiscard]] std::string ReminderMarkerPath(const std::string& dataDir);

// The four lines (LF or CR LF ends); a missing line reads as empty. Nothing
// when the file cannot be read.
[[nodiscard]] std::optional<AccountFile> ReadAccountFile(const std::string& path);

// Larger files are no account file.
inline constexpr std::size_t kMaxAccountFileBytes = 1024;

// Why the file's bytes cannot be an account this program wrote, or nothing
// when they can: two to four lines (a last line end allowed) of visible ASCII
// characters only (an empty user id and password, written after a failed
// first request, are sound).
[[nodiscard]] std::optional<std::string> AccountFileDamage(std::string_view bytes);

enum class StoredAccountState {
    Missing,     // no file: a first start
    Unreadable,  // it exists but cannot be read
    Damaged,     // read, but not an account (see AccountFileDamage)
    Sound,
};

struct StoredAccount {
    StoredAccountState state = StoredAccountState::Missing;
    AccountFile account;  // when Sound
    std::string why;      // when Unreadable or Damaged, for the log
};

// Reads and judges the account file. A sound file that others may read is
// made its owner's alone on the way.
[[nodiscard]] StoredAccount LoadAccountFile(const std::string& path);
// The file's bytes for an account: always with this program's version and channel.
[[nodiscard]] std::string AccountFileText(std::string_view userId, std::string_view password);
// Writes the file whole and atomically, readable by its owner only.
[[nodiscard]] Status WriteAccountFile(const std::string& path, std::string_view userId,
                                      std::string_view password);

[[nodiscard]] bool ReminderMarkerExists(const std::string& dataDir);
// Creates the marker empty (atomically); an existing one stays.
[[nodiscard]] Status CreateReminderMarker(const std::string& dataDir);
// Removes the marker; a missing marker is no error.
[[nodiscard]] Status DeleteReminderMarker(const std::string& dataDir);

}  // namespace korvale
