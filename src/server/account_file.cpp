/*
 * Reads, judges and writes the four-line account file and keeps the empty reminder marker beside
 * it. LoadAccountFile checks existence, size, readability and content (AccountFileDamage) before
 * splitting the bytes with AccountFromBytes, so only a sound file yields an account, while
 * ReadAccountFile splits without judging. Writes go through the atomic file helpers, the account
 * file readable by its owner only.
 */
#include "account_file.h"

#include <filesystem>
#include <system_error>

#include "atomic_file.h"
#include "data_files.h"
#include "protocol.h"

namespace korvale {
namespace {

// The next line of `text` from `pos` on, without its LF or CR LF; advances
// `pos` past the line end. Past the end it yields empty lines.
std::string NextLine(std::string_view text, std::size_t& pos) {
    // At or past the end it returns empty and leaves pos alone, so every later field of a short
    // file reads empty.
    if (pos >= text.size())
        return {};
    auto lf = text.find('\n', pos);
    if (lf == std::string_view::npos)
        lf = text.size();
    auto line = text.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // On a last line without LF, lf equals the size and pos becomes size + 1, which the check
    // above still treats as past the end.
    pos = lf + 1;
    return std::string(line);
}

// Bytes after the fourth line are ignored; "u\r\np" gives user id "u", password "p" and an empty
// version and channel.
AccountFile AccountFromBytes(std::string_view bytes) {
    std::size_t pos = 0;
    AccountFile account;
    account.userId = NextLine(bytes, pos);
    account.password = NextLine(bytes, pos);
    account.version = NextLine(bytes, pos);
    account.channel = NextLine(bytes, pos);
    return account;
}

}  // namespace

std::string AccountFilePath(const std::string& dataDir) {
    return FileIn(dataDir, kAccountFile);
}

std::string ReminderMarkerPath(const std::string& dataDir) {
    return FileIn(dataDir, kReminderMarkerFile);
}

std::optional<AccountFile> ReadAccountFile(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return std::nullopt;
    return AccountFromBytes(bytes);
}

std::optional<std::string> AccountFileDamage(std::string_view bytes) {
    if (bytes.size() > kMaxAccountFileBytes)
        return "larger than " + std::to_string(kMaxAccountFileBytes) + " bytes";
    std::string_view rest = bytes;
    // Only one final line end is dropped: "u\r\np\r\n" becomes "u\r\np", two lines, while
    // "u\np\n\n" keeps an empty third line.
    if (!rest.empty() && rest.back() == '\n') {
        rest.remove_suffix(1);  // a line end after the last line
        if (!rest.empty() && rest.back() == '\r')
            rest.remove_suffix(1);
    }
    if (rest.empty())
        return std::string("empty");
    std::size_t lines = 1;
    // Visible ASCII is 0x21 to 0x7E, so a space, a tab or a CR not followed by LF makes the file
    // damaged.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const auto byte = static_cast<unsigned char>(rest[i]);
        if (byte == '\n') {
            ++lines;
        } else if (byte == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') {
            // part of a CR LF line end
        } else if (byte < 0x21 || byte > 0x7E) {
            return "a byte outside the account's characters in line " + std::to_string(lines);
        }
    }
    // A lone "u" gives "1 line"; five lines give "5 lines".
    if (lines < 2 || lines > 4)
        return std::to_string(lines) + (lines == 1 ? " line" : " lines");
    return std::nullopt;
}

StoredAccount LoadAccountFile(const std::string& path) {
    StoredAccount stored;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before the error, so a missing file counts as Missing, not Unreadable.
    if (status.type() == std::filesystem::file_type::not_found)
        return stored;
    if (error) {
        stored.state = StoredAccountState::Unreadable;
        stored.why = "cannot read " + path + ": " + error.message();
        return stored;
    }
    const auto size = std::filesystem::file_size(path, error);
    // When the size cannot be read this check is skipped; the read and AccountFileDamage still
    // judge the file.
    if (!error && size > kMaxAccountFileBytes) {
        stored.state = StoredAccountState::Damaged;
        stored.why = "larger than " + std::to_string(kMaxAccountFileBytes) + " bytes";
        return stored;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        stored.state = StoredAccountState::Unreadable;
        stored.why = "cannot read " + path;
        return stored;
    }
    if (auto damage = AccountFileDamage(bytes)) {
        stored.state = StoredAccountState::Damaged;
        stored.why = std::move(*damage);
        return stored;
    }
    // Files written before the account was kept private.
    using std::filesystem::perms;
    // Any group or other bit makes the file owner read-write only; a failure lands in error, which
    // is not looked at, and the account still loads.
    if ((status.permissions() & (perms::group_all | perms::others_all)) != perms::none) {
        std::filesystem::permissions(path, perms::owner_read | perms::owner_write,
                                     std::filesystem::perm_options::replace, error);
    }
    stored.state = StoredAccountState::Sound;
    stored.account = AccountFromBytes(bytes);
    return stored;
}

// Version and channel come from the program's constants, not the caller, with no line end after
// the last line.
std::string AccountFileText(std::string_view userId, std::string_view password) {
    std::string text;
    text.append(userId).append("\r\n");
    text.append(password).append("\r\n");
    text.append(kProgramVersion).append("\r\n");
    text.append(kChannelId);
    return text;
}

Status WriteAccountFile(const std::string& path, std::string_view userId,
                        std::string_view password) {
    return WritePrivateFileAtomically(path, AccountFileText(userId, password));
}

bool ReminderMarkerExists(const std::string& dataDir) {
    std::error_code ignored;
    return std::filesystem::exists(ReminderMarkerPath(dataDir), ignored);
}

Status CreateReminderMarker(const std::string& dataDir) {
    if (ReminderMarkerExists(dataDir))
        return {};
    return WriteFileAtomically(ReminderMarkerPath(dataDir), {});
}

Status DeleteReminderMarker(const std::string& dataDir) {
    std::error_code error;
    // A missing marker makes remove return false without setting error, so it is no failure.
    std::filesystem::remove(ReminderMarkerPath(dataDir), error);
    if (error)
        return Status::Error("cannot remove " + ReminderMarkerPath(dataDir) + ": " +
                             error.message());
    return {};
}

}  // namespace korvale
