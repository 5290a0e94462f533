/*
 * Checks that ProgramLogOptions always writes to DefaultLogFile. Only an argument after the
 * program name that is exactly "--verbose" adds a copy to standard error and lowers the threshold
 * from Info to Debug.
 */
#include "log_setup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(ProgramLogOptions, WritesTheDefaultFileAndCopiesToTheConsoleOnlyWhenVerbose) {
    // A lone "--verbose" is the program's name, not an option, and "--verbose=no" does not match
    // the option.
    const struct {
        std::vector<std::string> arguments;
        bool verbose;
    } cases[] = {
        {{"korvale"}, false},
        {{"korvale", "--verbose"}, true},
        {{"korvale", "-platform", "offscreen", "--verbose"}, true},
        {{"--verbose"}, false},  // the program's own name, not an option
        {{"korvale", "--verbose=no"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const LogOptions options = ProgramLogOptions(c.arguments);
        EXPECT_EQ(options.file, DefaultLogFile());
        EXPECT_EQ(options.alsoToStandardError, c.verbose);
        EXPECT_EQ(options.threshold, c.verbose ? LogLevel::Debug : LogLevel::Info);
    }
}

}  // namespace
}  // namespace korvale
