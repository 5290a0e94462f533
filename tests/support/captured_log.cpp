/*
 * Sends the program's log, Debug level and up, to a file in a temporary directory for the object's
 * lifetime; Text reads the file back and Contains searches it.
 */
#include "captured_log.h"

#include <stdexcept>

#include "atomic_file.h"
#include "log.h"

namespace korvale::test {

CapturedLog::CapturedLog() {
    LogOptions options;
    options.file = dir_.Path() / "korvale.log";
    options.threshold = LogLevel::Debug;
    if (!OpenLog(options))
        throw std::runtime_error("cannot open the test's log");
}

CapturedLog::~CapturedLog() {
    CloseLog();
}

std::string CapturedLog::Text() const {
    std::string text;
    (void)ReadWholeFile(dir_.Path() / "korvale.log", text);
    return text;
}

bool CapturedLog::Contains(std::string_view piece) const {
    return Text().find(piece) != std::string::npos;
}

}  // namespace korvale::test
