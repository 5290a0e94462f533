#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvale {

enum class LogLevel { Debug, Info, Warning, Error };

// The program's log: one line per event with its time, level and thread,
// written to a file that is kept under a size limit by rotating one old
// copy beside it. Safe to call from any thread; until OpenLog succeeds,
// lines go only to standard error when that was asked for.
struct LogOptions {
    std::filesystem::path file;           // empty: no file
    bool alsoToStandardError = false;     // --verbose
    LogLevel threshold = LogLevel::Info;  // lines below it are dropped
    std::uintmax_t rotateAtBytes = 1024 * 1024;
};

// Returns false when the file cannot be opened; the log then writes only to
// standard error (if asked) and says so there once.
bool OpenLog(const LogOptions& options);
void CloseLog();

void LogLine(LogLevel level, std::string_view message);
inline void LogDebug(std::string_view message) {
    LogLine(LogLevel::Debug, message);
}
inline void LogInfo(std::string_view message) {
    LogLine(LogLevel::Info, message);
}
inline void LogWarning(std::string_view message) {
    LogLine(LogLevel::Warning, message);
}
inline void LogError(std::string_view message) {
    LogLine(LogLevel::Error, message);
}

// `$XDG_STATE_HOME/korvale/korvale.log`, by default under ~/.local/state.
[[nodiscard]] std::filesystem::path DefaultLogFile();

}  // namespace korvale
