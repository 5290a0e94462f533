/*
 * Writes the program's log lines. All its state sits in one LogState behind one mutex: the
 * options, the open file and the bytes written to it. Every public call takes that mutex, so lines
 * from different threads never interleave. OpenLog sets the options and opens the file, LogLine
 * filters, formats, writes and rotates, and CloseLog closes the file and resets the options.
 */
#include "log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <sys/time.h>
#include <unistd.h>

namespace korvale {
namespace {

struct LogState {
    std::mutex mutex;
    LogOptions options;
    std::FILE* file = nullptr;
    std::uintmax_t written = 0;
};

LogState& State() {
    // Never destroyed: a worker may still log while the process ends.
    static auto* state = new LogState;
    return *state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

std::string TimeStamp() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // The milliseconds follow the seconds as ".042", giving a 23-character stamp within the 40.
    std::snprintf(text + n, sizeof text - n, ".%03ld", static_cast<long>(now.tv_usec / 1000));
    return text;
}

// The kernel's id of the thread, as top and a debugger show it.
std::string ThreadTag() {
    return std::to_string(::gettid());
}

bool OpenFileLocked(LogState& s) {
    std::error_code ignored;
    std::filesystem::create_directories(s.options.file.parent_path(), ignored);
    // "a" appends, and glibc's "e" opens the file close-on-exec, so child processes do not inherit
    // it.
    s.file = std::fopen(s.options.file.c_str(), "ae");
    if (!s.file)
        return false;
    // Counting from the size already on disk makes the limit hold across runs that append to the
    // same file.
    s.written = std::filesystem::file_size(s.options.file, ignored);
    if (ignored)
        s.written = 0;
    return true;
}

// Keeps one old file: korvale.log becomes korvale.log.1, replacing the older one.
void RotateLocked(LogState& s) {
    std::fclose(s.file);
    s.file = nullptr;
    std::error_code ignored;
    auto old = s.options.file;
    old += ".1";
    // A failed rename is ignored, and the same file is opened again to append; if that fails, the
    // file stays null.
    std::filesystem::rename(s.options.file, old, ignored);
    OpenFileLocked(s);
}

}  // namespace

bool OpenLog(const LogOptions& options) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.options = options;
    if (options.file.empty())
        return true;
    if (OpenFileLocked(s))
        return true;
    std::fprintf(stderr, "korvale: cannot write the log %s\n", options.file.c_str());
    return false;
}

void CloseLog() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
    s.options = LogOptions{};
}

void LogLine(LogLevel level, std::string_view message) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Levels compare in their declared order, Debug lowest. With no file and no standard error, a
    // line is dropped before it is built.
    if (level < s.options.threshold || (!s.file && !s.options.alsoToStandardError))
        return;
    std::string line = TimeStamp();
    line += " [";
    line += ThreadTag();
    line += "] ";
    line += LevelName(level);
    line += ": ";
    for (char c : message)
        line += (c == '\n' || c == '\r') ? ' ' : c;  // one line per event
    line += '\n';
    if (s.options.alsoToStandardError)
        std::fputs(line.c_str(), stderr);
    if (!s.file)
        return;
    // The written > 0 test lets a line longer than the limit go into an empty file rather than
    // rotating on every line. With a limit of 1048576 and 1048500 written, a 100-byte line rotates
    // first.
    if (s.written + line.size() > s.options.rotateAtBytes && s.written > 0)
        RotateLocked(s);
    if (!s.file)
        return;
    std::fputs(line.c_str(), s.file);
    std::fflush(s.file);
    s.written += line.size();
}

std::filesystem::path DefaultLogFile() {
    std::filesystem::path base;
    // XDG_STATE_HOME counts only when it is an absolute path.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "state";
    else
        base = std::filesystem::temp_directory_path();
    return base / "korvale" / "korvale.log";
}

}  // namespace korvale
