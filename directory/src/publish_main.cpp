// korvale-publish: writes the directory's static files (lists, logos, the
// newest installer and its signature) from the catalogue database, and loads
// lists, logos and releases into the database.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "list_texts.h"
#include "publisher.h"
#include "seed_import.h"
#include "store_choice.h"

namespace {

using namespace korvale;
using namespace korvale::directory;

// Holds what the command line asked for; an empty string or an empty release vector means that
// step is skipped.
struct Options {
    StoreChoice store;
    std::string out;
    std::string importLists;
    std::string importLogos;
    std::vector<std::string> release;  // version, installer, signature
};

void Usage() {
    std::fprintf(stderr,
                 "usage: korvale-publish [--database FILE | --postgresql CONNINFO]\n"
                 "                       [--import-lists DIR]\n"
                 "                       [--import-logos DIR]\n"
                 "                       [--add-release VERSION INSTALLER SIGNATURE]\n"
                 "                       [--out DIR]\n");
}

// Returns nullopt, and so usage with exit code 2, for an unknown option, a missing argument or no
// action at all. A repeated option keeps its last value.
std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Example: argv of prog --add-release 7 a.exe has argc 4. At i 1, 1 + 3 >= 4, so the
        // missing signature is caught before any argv is read.
        const int needed = arg == "--add-release" ? 3 : 1;
        if (i + needed >= argc)
            return std::nullopt;
        if (arg == "--database") {
            options.store.sqliteFile = argv[++i];
        } else if (arg == "--postgresql") {
            options.store.postgresql = argv[++i];
        } else if (arg == "--out") {
            options.out = argv[++i];
        } else if (arg == "--import-lists") {
            options.importLists = argv[++i];
        } else if (arg == "--import-logos") {
            options.importLogos = argv[++i];
        } else if (arg == "--add-release") {
            options.release = {argv[i + 1], argv[i + 2], argv[i + 3]};
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    // Choosing a store alone is not enough: at least one action must be given.
    if (options.out.empty() && options.importLists.empty() && options.importLogos.empty() &&
        options.release.empty())
        return std::nullopt;
    return options;
}

// Runtime failures exit with 1, and usage errors exit with 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "korvale-publish: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = Parse(argc, argv);
    if (!options) {
        Usage();
        return 2;
    }
    auto opened = OpenStore(WithEnvironment(options->store));
    if (!opened.opened)
        return Fail(opened.opened.message());
    auto& store = *opened.store;

    // The steps run in this order, so --out in the same run publishes what was just imported. A
    // failure stops the run but keeps the changes of earlier steps.
    if (!options->importLists.empty()) {
        auto catalogue = ImportListFolder(options->importLists);
        if (!catalogue)
            return Fail(catalogue.message());
        if (auto status = store.ReplaceLists(*catalogue); !status)
            return Fail(status.message());
    }
    if (!options->importLogos.empty()) {
        Catalogue logos;
        if (auto status = ImportLogoFolder(options->importLogos, logos); !status)
            return Fail(status.message());
        // Each logo is stored by its own call, so a failure midway leaves the earlier logos
        // stored.
        for (const auto& [id, gif] : logos.logos) {
            if (auto status = store.PutLogo(id, gif); !status)
                return Fail(status.message());
        }
    }
    if (!options->release.empty()) {
        Release release;
        // atoll yields 0 for text that is not a number, which the check below rejects along with
        // negative versions.
        release.version = std::atoll(options->release[0].c_str());
        const std::filesystem::path installer = options->release[1];
        // Only the final name is stored and later served; the full path is used just to read the
        // file.
        release.fileName = installer.filename().string();
        if (release.version <= 0 || !SafeFileName(release.fileName))
            return Fail("a release needs a positive version and a plain installer file name");
        if (!ReadWholeFile(installer, release.installer) ||
            !ReadWholeFile(options->release[2], release.signature))
            return Fail("cannot read the installer or its signature");
        if (auto status = store.AddRelease(release); !status)
            return Fail(status.message());
    }
    if (!options->out.empty()) {
        auto catalogue = store.ReadCatalogue();
        if (!catalogue)
            return Fail(catalogue.message());
        // Having no release yet is not an error: Publish then writes the lists and logos only.
        auto release = store.NewestRelease();
        if (!release)
            return Fail(release.message());
        auto report = Publish(*catalogue, *release, options->out);
        if (!report)
            return Fail(report.message());
        std::printf("published %s: %zu written, %zu unchanged, %zu removed\n", options->out.c_str(),
                    report->written, report->unchanged, report->removed);
    }
    return 0;
}
