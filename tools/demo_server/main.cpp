// korvale-demo-server: the directory and application server on 127.0.0.1,
// serving the seed catalogue and generated station logos, for trying Korvale
// without the real servers. See README.md.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_directory_server.h"
#include "logo_gif.h"

namespace {

using korvale::test::Endpoint;
using korvale::test::Failure;
using korvale::test::FakeDirectoryServer;

// The path announced to clients for the installer download; the server gets it only when an update
// is offered.
constexpr const char* kInstallerLocation = "update/korvale-setup.exe";

// These are the command-line settings. Each default holds unless its flag is given, and a repeated
// flag overwrites the earlier value, except --fail, whose entries accumulate.
struct Options {
    int port = 0;
    // The default seed folder comes from the KORVALE_SEED_DIR macro, fixed when the program is
    // compiled.
    std::string seedDir = KORVALE_SEED_DIR;
    bool offerUpdate = false;
    // An empty value means no installer file was named; main then makes up installer bytes if
    // offerUpdate is set.
    std::string installerFile;
    bool quiet = false;
    bool plainLists = false;
    // Applied in command-line order, after every other server setting.
    std::vector<std::pair<Endpoint, Failure>> failures;
};

void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: korvale-demo-server [--port N] [--seed DIR] [--offer-update]\n"
        "                           [--installer FILE] [--fail ENDPOINT=MODE]... [--quiet]\n"
        "                           [--plain-lists]\n"
        "  --plain-lists: lists without ETag/Last-Modified, never 304\n"
        "  ENDPOINT: lookup config upgrade area recommend channel alt logo installer\n"
        "  MODE:     hang 404 500 empty crlf garbage drop\n");
}

// Maps the ENDPOINT words listed in Usage to Endpoint values. Matching is exact, so "Logo" or
// "logo " gives nullopt and Parse rejects the option.
std::optional<Endpoint> EndpointNamed(const std::string& name) {
    static const std::map<std::string, Endpoint> names = {{"lookup", Endpoint::Lookup},
                                                          {"config", Endpoint::Config},
                                                          {"upgrade", Endpoint::Upgrade},
                                                          {"area", Endpoint::AreaList},
                                                          {"recommend", Endpoint::RecommendList},
                                                          {"channel", Endpoint::ChannelList},
                                                          {"alt", Endpoint::AltList},
                                                          {"logo", Endpoint::Logo},
                                                          {"installer", Endpoint::Installer}};
    auto found = names.find(name);
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

// Maps the MODE words listed in Usage to Failure values, with the same exact matching and nullopt
// for any other word.
std::optional<Failure> FailureNamed(const std::string& name) {
    static const std::map<std::string, Failure> names = {
        {"hang", Failure::Hang},       {"404", Failure::Status404}, {"500", Failure::Status500},
        {"empty", Failure::EmptyBody}, {"crlf", Failure::CrLfRows}, {"garbage", Failure::Garbage},
        {"drop", Failure::Drop}};
    auto found = names.find(name);
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

// Returns nullopt on an unknown flag, a flag missing its value, or a bad value, so main prints the
// usage and exits with 2. Flags may come in any order.
std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so the loop does not read it again as a flag.
        // Gives nullopt when the flag is the last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--port") {
            auto v = value();
            if (!v)
                return std::nullopt;
            // atoi turns text that is not a number into 0, so "--port abc" is taken as port 0. The
            // range check rejects only values below 0 or above 65535.
            options.port = std::atoi(v->c_str());
            if (options.port < 0 || options.port > 65535)
                return std::nullopt;
        } else if (arg == "--seed") {
            auto v = value();
            if (!v)
                return std::nullopt;
            options.seedDir = *v;
        } else if (arg == "--offer-update") {
            options.offerUpdate = true;
        } else if (arg == "--installer") {
            auto v = value();
            if (!v)
                return std::nullopt;
            options.installerFile = *v;
            // Naming an installer file also turns on the update offer.
            options.offerUpdate = true;
        } else if (arg == "--plain-lists") {
            options.plainLists = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--fail") {
            auto v = value();
            if (!v)
                return std::nullopt;
            // The option is split at the first '=': "logo=404" gives the endpoint "logo" and the
            // mode "404".
            const auto equals = v->find('=');
            if (equals == std::string::npos)
                return std::nullopt;
            auto endpoint = EndpointNamed(v->substr(0, equals));
            auto failure = FailureNamed(v->substr(equals + 1));
            if (!endpoint || !failure)
                return std::nullopt;
            options.failures.emplace_back(*endpoint, *failure);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Binary mode keeps every byte as stored. Returns nullopt only when the file cannot be opened.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A list answer is the file without its header line.
std::string RowsOf(const std::string& listFile) {
    // For "header\nA|x\n" this gives "A|x\n". A file with no newline at all, only a header, gives
    // no rows.
    const auto lf = listFile.find('\n');
    return lf == std::string::npos ? std::string() : listFile.substr(lf + 1);
}

// The id is the text before the first '|' on a line, so "k12|Name|..." gives "k12". Lines without
// '|', or starting with '|', add nothing, so no id is ever empty.
std::vector<std::string> StationIds(const std::string& rows) {
    std::vector<std::string> ids;
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        const auto bar = line.find('|');
        if (bar != std::string::npos && bar > 0)
            ids.push_back(line.substr(0, bar));
    }
    return ids;
}

// A made-up installer, large enough for the download dialog to show progress.
std::string MadeUpInstaller() {
    // 4u << 20 is 4 MiB (4194304 bytes). A linear congruential generator with a fixed seed gives
    // the same bytes on every run. Each byte is the top eight bits of the state, because the low
    // bits of such a generator repeat with short periods.
    std::string bytes(4u << 20, '\0');
    std::uint32_t state = 12345;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = Parse(argc, argv);
    if (!options) {
        Usage(stderr);
        return 2;
    }

    std::map<Endpoint, std::string> lists;
    // All three lists are required: if any one cannot be read, the program exits with 1 before a
    // server exists.
    for (const auto& [endpoint, file] : {std::pair{Endpoint::AreaList, "area_list.txt"},
                                         std::pair{Endpoint::RecommendList, "recommend_list.txt"},
                                         std::pair{Endpoint::ChannelList, "channel_list.txt"}}) {
        auto bytes = ReadFile(options->seedDir + "/" + file);
        if (!bytes) {
            std::fprintf(stderr, "cannot read %s/%s\n", options->seedDir.c_str(), file);
            return 1;
        }
        lists[endpoint] = RowsOf(*bytes);
    }
    // The alternative list goes out as the file is, header included; a seed
    // folder without one serves none, like a server that does not know it.
    const auto altList = ReadFile(options->seedDir + "/channel_alt.txt");
    std::string installer;
    // An installer file that cannot be read ends the program with 1. Made-up bytes are used only
    // when no file was named.
    if (!options->installerFile.empty()) {
        auto bytes = ReadFile(options->installerFile);
        if (!bytes) {
            std::fprintf(stderr, "cannot read %s\n", options->installerFile.c_str());
            return 1;
        }
        installer = std::move(*bytes);
    } else if (options->offerUpdate) {
        installer = MadeUpInstaller();
    }

    // Block the stop signals before the server's threads start, so that only
    // sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // Any exception from creating or setting up the server, or while waiting, is printed by
        // the catch below and gives exit status 1.
        FakeDirectoryServer server(options->port);
        for (const auto& [endpoint, rows] : lists)
            server.SetList(endpoint, rows);
        // Stations whose id ends in 7 have no logo, to show the default one.
        std::size_t logos = 0;
        // The channel list is always in the map, because the loop above filled it. id.back()
        // always has a character, since StationIds yields no empty ids.
        for (const auto& id : StationIds(lists[Endpoint::ChannelList])) {
            if (id.back() == '7')
                continue;
            server.SetLogo(id, korvale::demo::MakeStationLogoGif(id));
            ++logos;
        }
        if (options->offerUpdate) {
            server.SetInstallerLocation(std::string(kInstallerLocation));
            server.SetInstaller(installer);
        }
        if (altList)
            server.SetList(Endpoint::AltList, *altList);
        else
            server.SetFailure(Endpoint::AltList, Failure::Status404);
        // Lists carry their validators, so that an unchanged catalogue is
        // answered 304.
        if (!options->plainLists)
            server.SetListValidation(korvale::test::ListValidation::Both);
        // Failures are set last, so each one is the final setting made for its endpoint. This
        // includes one replacing the 404 given to a missing alternative list.
        for (const auto& [endpoint, failure] : options->failures) {
            server.SetFailure(endpoint, failure);
        }
        if (!options->quiet) {
            // A function-local static can be used in the lambda without a capture. The lock keeps
            // lines printed by separate calls from interleaving.
            static std::mutex printing;
            server.SetRequestObserver([](const korvale::test::RecordedRequest& request) {
                std::lock_guard lock(printing);
                // When this header is empty, only the request target is printed.
                const auto etag = request.Header("If-None-Match");
                std::printf("GET %s%s%s\n", request.target.c_str(),
                            etag.empty() ? "" : "  If-None-Match: ", etag.c_str());
                // Flushing makes each line appear at once, even when stdout is a pipe and would
                // otherwise be fully buffered.
                std::fflush(stdout);
            });
        }

        std::printf("Korvale demo server on %s (%zu logos%s)\n", server.Address().c_str(), logos,
                    options->offerUpdate ? ", update offered" : "");
        std::printf("Start Korvale with: KORVALE_DIRECTORY_SERVER=%s scripts/run\n",
                    server.Address().c_str());
        std::printf("Stop with Ctrl+C.\n");
        std::fflush(stdout);

        // sigwait returns once SIGINT or SIGTERM is pending. Which of the two arrived is stored in
        // received but not used.
        int received = 0;
        sigwait(&stopSignals, &received);
        // This runs before the server is destroyed at the end of the try block, so requests held
        // by the hang mode are released first.
        server.ReleaseHangs();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
