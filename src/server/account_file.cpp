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
    if (pos >= text.size())
        return {};
    auto lf = text.find('\n', pos);
    if (lf == std::string_view::npos)
        lf = text.size();
    auto line = text.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    pos = lf + 1;
    return std::string(line);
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
    std::size_t pos = 0;
    AccountFile account;
    account.userId = NextLine(bytes, pos);
    account.password = NextLine(bytes, pos);
    account.version = NextLine(bytes, pos);
    account.channel = NextLine(bytes, pos);
    return account;
}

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
    return WriteFileAtomically(path, AccountFileText(userId, password));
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
    std::filesystem::remove(ReminderMarkerPath(dataDir), error);
    if (error)
        return Status::Error("cannot remove " + ReminderMarkerPath(dataDir) + ": " +
                             error.message());
    return {};
}

}  // namespace korvale
