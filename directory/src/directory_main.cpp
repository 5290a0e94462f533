// korvale-directory: answers the directory's dynamic requests (the look-up,
// the configuration with its accounts, the upgrade record) from the
// catalogue database. The static files come from korvale-publish.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "directory_answers.h"
#include "directory_http.h"
#include "store_choice.h"

namespace {

struct Options {
    korvale::directory::StoreChoice store;
    std::string host = "127.0.0.1";
    int port = 8021;
    std::string appServer;  // empty: the address each client asked at
    std::string staticFolder;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: korvale-directory [--database FILE | --postgresql CONNINFO]\n"
                 "                         [--listen HOST:PORT]\n"
                 "                         [--app-server HOST[:PORT]] [--static DIR]\n");
}

std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--database") {
            options.store.sqliteFile = value;
        } else if (arg == "--postgresql") {
            options.store.postgresql = value;
        } else if (arg == "--listen") {
            const auto colon = value.rfind(':');
            if (colon == std::string::npos)
                return std::nullopt;
            options.host = value.substr(0, colon);
            options.port = std::atoi(value.c_str() + colon + 1);
            if (options.port < 0 || options.port > 65535)
                return std::nullopt;
        } else if (arg == "--static") {
            options.staticFolder = value;
        } else if (arg == "--app-server") {
            options.appServer = value;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvale::directory;
    auto options = Parse(argc, argv);
    if (!options) {
        Usage();
        return 2;
    }
    // Only sigwait below takes the stop signals, not the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // A database that is not there yet is not fatal: every request tries it
    // again, and answers 503 until it is back.
    auto opened = OpenStore(WithEnvironment(options->store));
    if (!opened.opened)
        std::fprintf(stderr, "korvale-directory: %s (answering 503 until it opens)\n",
                     opened.opened.message().c_str());

    const DirectoryAnswers answers(*opened.store, options->appServer);
    DirectoryHttp http(answers);
    if (!options->staticFolder.empty())
        http.ServeStaticFolder(options->staticFolder);
    if (!http.Start(options->host, options->port)) {
        std::fprintf(stderr, "korvale-directory: cannot listen on %s:%d\n", options->host.c_str(),
                     options->port);
        return 1;
    }
    std::printf("korvale-directory on %s:%d, catalogue in %s\n", options->host.c_str(), http.Port(),
                opened.description.c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    http.Stop();
    return 0;
}
