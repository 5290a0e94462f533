/*
 * Tests ParseCommandLine against a table of argument lists, each paired with the action it expects
 * and the argument it refuses, if any. It then checks that HelpText names the program and each
 * option, and that VersionText carries the project version.
 */
#include "command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(CommandLine, ReadsOurOptionsLetsQtsThroughAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> arguments;
        CommandLineAction action;
        std::string unknown;
    };
    // An empty list still runs. A refused argument wins over a later help, as "-x" before "--help"
    // shows. `unknown` holds the first refused argument and is empty otherwise. The first argument
    // is the program's name, so "station.m3u" after it is refused.
    const Case cases[] = {
        {{"korvale"}, CommandLineAction::Run, ""},
        {{}, CommandLineAction::Run, ""},
        {{"korvale", "--verbose"}, CommandLineAction::Run, ""},
        {{"korvale", "--help"}, CommandLineAction::Help, ""},
        {{"korvale", "-h"}, CommandLineAction::Help, ""},
        {{"korvale", "--version"}, CommandLineAction::Version, ""},
        // The first of help and version decides, even after a Qt option.
        {{"korvale", "-platform", "offscreen", "--version", "--help"},
         CommandLineAction::Version,
         ""},
        {{"korvale", "-platform", "wayland"}, CommandLineAction::Run, ""},
        {{"korvale", "--platform", "wayland", "-reverse"}, CommandLineAction::Run, ""},
        {{"korvale", "-style=fusion"}, CommandLineAction::Run, ""},
        // A Qt option missing its value is not Qt's any more.
        {{"korvale", "-platform"}, CommandLineAction::Misuse, "-platform"},
        {{"korvale", "--bogus"}, CommandLineAction::Misuse, "--bogus"},
        {{"korvale", "-x", "--help"}, CommandLineAction::Misuse, "-x"},
        {{"korvale", "station.m3u"}, CommandLineAction::Misuse, "station.m3u"},
        {{"korvale", "--versions"}, CommandLineAction::Misuse, "--versions"},
    };
    // Joins the arguments with spaces so that a failing expectation names its case.
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += a + " ";
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.unknown, c.unknown) << shown;
    }
}

TEST(CommandLine, HelpNamesTheProgramAndEveryOptionAndVersionTheProjectsVersion) {
    const std::string help = HelpText("/usr/bin/korvale");
    EXPECT_NE(help.find("/usr/bin/korvale"), std::string::npos);
    for (const char* option : {"--help", "--version", "--verbose", "KORVALE_AUDIO_OUTPUT"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The help text ends in a newline. The version text is "korvale ", the KORVALE_PROJECT_VERSION
    // macro and a newline, e.g. "korvale 1.2.3\n" for a version of 1.2.3.
    EXPECT_EQ(help.back(), '\n');
    EXPECT_EQ(VersionText(), std::string("korvale ") + KORVALE_PROJECT_VERSION + "\n");
}

}  // namespace
}  // namespace korvale
