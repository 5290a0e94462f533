#include "log_setup.h"

#include <algorithm>

namespace korvale {

LogOptions ProgramLogOptions(std::span<const std::string> arguments) {
    // The first argument is the program's own name.
    const auto options = arguments.empty() ? arguments : arguments.subspan(1);
    const bool verbose = std::ranges::find(options, "--verbose") != options.end();
    LogOptions log;
    log.file = DefaultLogFile();
    log.alsoToStandardError = verbose;
    log.threshold = verbose ? LogLevel::Debug : LogLevel::Info;
    return log;
}

}  // namespace korvale
