// check_streams: opens every address of the station lists and reports which
// ones give audio; optionally writes lists that start each station with its
// first working address. For whoever keeps the catalogue, on a machine with
// internet access.
//
// Written in C++ on libcurl's multi interface rather than as a script: it
// reads the lists with the program's own readers (GBK, the alternative list's
// rules) so it judges them as Korvale does, and libcurl brings what streams
// need (ICY answers, redirects, TLS, time limits that include the name
// look-up) without a thread per address.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alt_addresses.h"
#include "atomic_file.h"
#include "curl_global.h"
#include "data_files.h"
#include "probe_report.h"
#include "station_addresses.h"
#include "stream_probe.h"

namespace korvale {
namespace {

// These match the exit statuses that kUsage describes.
constexpr int kDone = 0;
constexpr int kFileFailed = 1;
constexpr int kUsageWrong = 2;

constexpr std::string_view kUsage =
    "Usage: check_streams [options] CHANNEL_LIST [CHANNEL_ALT]\n"
    "Opens every address of the station list and of the alternative list (both GBK,\n"
    "as in the data folder) and reports for each whether audio arrives.\n"
    "\n"
    "  --report FILE          write the report to FILE (default: standard output)\n"
    "  --parallel N           addresses open at once (default 8)\n"
    "  --time-limit SECONDS   per address (default 10)\n"
    "  --rewrite DIR          also write DIR/channel_list.txt and DIR/channel_alt.txt in\n"
    "                         which each station's first address is its first working one\n"
    "  --help                 show this text\n"
    "\n"
    "The report is UTF-8, tab-separated: id, name, url, answered, http_status,\n"
    "content_type, seconds (to the first audio bytes), error.\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.\n";

// Holds everything ParseArguments reads; altList, report and rewriteDir stay empty unless given.
struct Arguments {
    std::filesystem::path stationList;
    std::optional<std::filesystem::path> altList;
    std::optional<std::filesystem::path> report;
    std::optional<std::filesystem::path> rewriteDir;
    ProbeOptions probe;
    bool help = false;
};

// Upper bounds for --parallel and --time-limit; the error texts repeat these numbers, so change
// them together.
constexpr std::size_t kMostParallel = 1000;
constexpr double kLongestLimitSeconds = 3600;

// The whole of `text` as a number, or nothing.
template <class Number>
std::optional<Number> NumberOf(std::string_view text) {
    // Succeeds only when from_chars reads every character, so "8x" or "" give nothing.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads options and one or two file paths. Any options may be mixed in among the paths. "--help"
// returns at once and ignores the arguments after it, but an earlier error still wins.
Result<Arguments> ParseArguments(int argc, char** argv) {
    using Parsed = Result<Arguments>;
    Arguments arguments;
    std::vector<std::string_view> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            arguments.help = true;
            return arguments;
        }
        // These four options take the next argument as their value, even if it begins with "--".
        const bool takesValue = argument == "--report" || argument == "--parallel" ||
                                argument == "--time-limit" || argument == "--rewrite";
        if (!takesValue) {
            // Anything else that starts with "--" is rejected; all other arguments count as file
            // paths.
            if (argument.starts_with("--"))
                return Parsed::Error("unknown option " + std::string(argument));
            files.push_back(argument);
            continue;
        }
        if (i + 1 >= argc)
            return Parsed::Error(std::string(argument) + " needs a value");
        const std::string_view value = argv[++i];
        if (argument == "--report") {
            arguments.report = value;
        } else if (argument == "--rewrite") {
            arguments.rewriteDir = value;
        } else if (argument == "--parallel") {
            const auto count = NumberOf<std::size_t>(value);
            // Zero and values above kMostParallel are refused, as well as text that is not a whole
            // number.
            if (!count || *count == 0 || *count > kMostParallel)
                return Parsed::Error("--parallel needs a whole number from 1 to 1000");
            arguments.probe.parallel = *count;
        } else {
            // libcurl takes a limit of 0 ms as no limit at all.
            const auto seconds = NumberOf<double>(value);
            // The negated range test also rejects NaN, since every comparison with NaN is false.
            if (!seconds || !(*seconds >= 0.001 && *seconds <= kLongestLimitSeconds))
                return Parsed::Error("--time-limit needs seconds from 0.001 to 3600");
            // The conversion truncates: 2.5 seconds gives 2500 ms, and 0.0015 gives 1 ms.
            arguments.probe.timeLimit =
                std::chrono::milliseconds(static_cast<long>(*seconds * 1000));
        }
    }
    // The first path is the station list and the optional second one is the alternative list.
    if (files.empty() || files.size() > 2)
        return Parsed::Error("give the station list and, optionally, the alternative list");
    arguments.stationList = files[0];
    if (files.size() == 2)
        arguments.altList = files[1];
    return arguments;
}

// Probes all addresses in one batch and then splits the flat results back per station in the same
// order. The split requires ProbeAddresses to return one result per address, in input order. With
// stations holding 2 and 3 addresses, results 0–1 go to the first station and 2–4 to the second.
StationResults ProbeStations(const std::vector<StationAddresses>& stations,
                             const ProbeOptions& options) {
    std::vector<std::string> urls;
    for (const auto& station : stations)
        urls.insert(urls.end(), station.urls.begin(), station.urls.end());
    auto flat = ProbeAddresses(urls, options);
    StationResults results;
    std::size_t next = 0;
    for (const auto& station : stations) {
        auto& own = results.emplace_back();
        for (std::size_t j = 0; j < station.urls.size(); ++j)
            own.push_back(std::move(flat[next++]));
    }
    return results;
}

Status WriteRewrittenLists(const Arguments& arguments, const StationLists& lists,
                           const StationResults& results) {
    // Reduces each result to its working flag, keeping the stations-by-addresses shape that
    // PutFirstWorkingFirst receives.
    std::vector<std::vector<bool>> working;
    for (const auto& station : results) {
        auto& flags = working.emplace_back();
        for (const auto& result : station)
            flags.push_back(result.working);
    }
    const auto reordered = PutFirstWorkingFirst(lists.stations, working);

    std::string stationListBytes;
    // The original file bytes are read again so that WithStationUrls can change only the addresses
    // and keep the rest of the list.
    if (!ReadWholeFile(arguments.stationList, stationListBytes))
        return Status::Error("cannot read " + arguments.stationList.string());
    auto rewritten = WithStationUrls(stationListBytes, reordered);
    if (!rewritten)
        return Status::Error(arguments.stationList.string() + ": " + rewritten.message());

    // Run calls this only when rewriteDir is set.
    const auto& dir = *arguments.rewriteDir;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
        return Status::Error("cannot create " + dir.string() + ": " + error.message());
    // The station list is written first; if that fails, the alternative list is not written.
    if (Status written = WriteFileAtomically(dir / kChannelListFile, *rewritten); !written)
        return written;
    return SaveAltList(dir / kAltListFile, AlternativesOf(reordered));
}

// Parses arguments, loads the lists, probes every address, then writes the report and prints
// totals. The lists are rewritten last, so the report is written even if the rewrite fails.
int Run(int argc, char** argv) {
    const auto arguments = ParseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "check_streams: " << arguments.message() << "\n\n" << kUsage;
        return kUsageWrong;
    }
    if (arguments->help) {
        std::cout << kUsage;
        return kDone;
    }
    const auto lists = LoadStationLists(arguments->stationList, arguments->altList);
    if (!lists) {
        std::cerr << "check_streams: " << lists.message() << '\n';
        return kFileFailed;
    }
    // Notes from loading are shown but do not stop the run.
    if (!lists->notes.empty())
        std::cerr << lists->notes << '\n';

    // Kept for the rest of Run, so it spans the probing.
    const CurlGlobal curl;
    if (!curl.Ok()) {
        std::cerr << "check_streams: cannot set up libcurl\n";
        return kFileFailed;
    }
    const auto results = ProbeStations(lists->stations, arguments->probe);
    const std::string report = FormatReport(lists->stations, results);
    if (arguments->report) {
        if (const Status written = WriteFileAtomically(*arguments->report, report); !written) {
            std::cerr << "check_streams: " << written.message() << '\n';
            return kFileFailed;
        }
    } else {
        // The flush makes sure the report is on standard output before the totals go to standard
        // error.
        std::cout << report << std::flush;
    }
    // Totals go to standard error so that standard output carries only the report.
    std::cerr << DescribeTotals(CountResults(lists->stations, results)) << '\n';

    if (arguments->rewriteDir) {
        if (const auto status = WriteRewrittenLists(*arguments, *lists, results); !status) {
            std::cerr << "check_streams: " << status.message() << '\n';
            return kFileFailed;
        }
    }
    return kDone;
}

}  // namespace
}  // namespace korvale

// Returns Run's status, one of kDone, kFileFailed or kUsageWrong.
int main(int argc, char** argv) {
    return korvale::Run(argc, argv);
}
