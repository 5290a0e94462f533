#pragma once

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
// The file's bytes for an account: always with this program's version and channel.
[[nodiscard]] std::string AccountFileText(std::string_view userId, std::string_view password);
// Writes the file whole and atomically.
[[nodiscard]] Status WriteAccountFile(const std::string& path, std::string_view userId,
                                      std::string_view password);

[[nodiscard]] bool ReminderMarkerExists(const std::string& dataDir);
// Creates the marker empty (atomically); an existing one stays.
[[nodiscard]] Status CreateReminderMarker(const std::string& dataDir);
// Removes the marker; a missing marker is no error.
[[nodiscard]] Status DeleteReminderMarker(const std::string& dataDir);

}  // namespace korvale
