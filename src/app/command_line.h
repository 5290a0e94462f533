#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvale {

// What the command line asks the program to do.
enum class CommandLineAction {
    Run,      // start the window
    Help,     // print the help and exit 0
    Version,  // print the version and exit 0
    Misuse,   // an option the program does not know: print the help and exit 2
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    // The first argument the program did not understand (Misuse only).
    std::string unknown;
};

// Reads the arguments, the program's own name first. Qt's own options (for
// example "-platform wayland") are let through for QApplication to take.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string> arguments);

// The help text for `program` (the name it was started by), ending in a newline.
[[nodiscard]] std::string HelpText(std::string_view program);

// "korvale <version>" and a newline.
[[nodiscard]] std::string VersionText();

}  // namespace korvale
