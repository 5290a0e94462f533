/*
 * Turns the program's argument list into one action: run, help, version or misuse. Qt's own
 * options and flags are recognised by name against two fixed tables and skipped, so QApplication
 * can read them later; the first argument matching neither ends parsing as Misuse. HelpText and
 * VersionText build the texts main prints for the Help, Version and Misuse actions.
 */
#include "command_line.h"

#include <algorithm>
#include <array>

#include "korvale_version.h"

namespace korvale {
namespace {

// Qt's command line options as QGuiApplication and its platforms read them;
// the first group takes a value in the next argument.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "style",         "stylesheet", "session",
    "display",     "geometry",           "title",         "name"};
// Options that take no value; checked only after the value options, so a name in neither table is
// Misuse.
constexpr std::array<std::string_view, 7> kQtFlags = {
    "reverse", "widgetcount", "sync", "nograb", "dograb", "visual", "qmljsdebugger"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// "-name" or "--name" without the dashes, else empty.
std::string_view OptionName(std::string_view argument) {
    // "--" is tested first so "--style" loses both dashes; a word without a dash, or a lone "-",
    // gives an empty name that matches no table.
    if (argument.starts_with("--"))
        return argument.substr(2);
    if (argument.starts_with("-"))
        return argument.substr(1);
    return {};
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
    CommandLine result;
    // The first element is the program's name; subspan(1) needs at least one element, so an empty
    // list stays empty.
    const auto options = arguments.empty() ? arguments : arguments.subspan(1);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string_view argument = options[i];
        // Help and version return at once, but parsing stops at the first unknown option, so
        // "--bogus --help" is Misuse.
        if (argument == "--help" || argument == "-h")
            return {CommandLineAction::Help, {}};
        if (argument == "--version")
            return {CommandLineAction::Version, {}};
        // Accepted here only; ProgramLogOptions reads it on its own.
        if (argument == "--verbose")
            continue;
        std::string_view name = OptionName(argument);
        // "-style=fusion" carries its value in the same argument.
        const bool inlineValue = name.find('=') != std::string_view::npos;
        // With no '=' find gives npos and substr keeps the whole name; "-style=fusion" gives
        // "style".
        name = name.substr(0, name.find('='));
        // A value option in last place with no inline value has nothing to take, so it falls
        // through: "-platform" alone ends as Misuse.
        if (Contains(kQtOptionsWithValue, name) && (inlineValue || i + 1 < options.size())) {
            // Skips the value in the next argument: for "-platform wayland" the loop goes on after
            // "wayland".
            if (!inlineValue)
                ++i;
            continue;
        }
        if (Contains(kQtFlags, name))
            continue;
        // Unknown options and stray words alike: the program takes no files.
        return {CommandLineAction::Misuse, std::string(argument)};
    }
    // Run with an empty unknown, also when there are no options at all.
    return result;
}

std::string HelpText(std::string_view program) {
    std::string text = "用法 Usage: ";
    // An empty program name falls back to "korvale".
    text += program.empty() ? std::string_view("korvale") : program;
    text +=
        " [选项 options]\n\n"
        "Korvale 网络收音机: 收听全国电台 / an internet radio for Chinese stations.\n\n"
        "  -h, --help     显示本帮助并退出 / show this help and exit\n"
        "  --version      显示版本并退出 / show the version and exit\n"
        "  --verbose      日志加入调试信息并同时写到标准错误 /\n"
        "                 add debug lines to the log and copy it to standard error\n\n"
        "Qt 的选项（如 -platform wayland）交给 Qt 处理 / Qt's own options\n"
        "(such as -platform wayland) are passed to Qt.\n\n"
        "环境变量 Environment:\n"
        "  KORVALE_DIRECTORY_SERVER  目录服务器 host[:port] 或 https://host[:port] /\n"
        "                            the directory server (plain HTTP, or HTTPS)\n"
        "  KORVALE_AUDIO_OUTPUT      libVLC 声音输出名 / a libVLC audio output name\n";
    return text;
}

std::string VersionText() {
    return std::string("korvale ") + kKorvaleVersion + "\n";
}

}  // namespace korvale
