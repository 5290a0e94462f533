#include "publisher.h"

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "atomic_file.h"
#include "gzip_bytes.h"
#include "list_texts.h"

namespace korvale::directory {
namespace {

class Writer final {
  public:
    explicit Writer(PublishReport& report) : report_(report) {}

    Status Put(const std::filesystem::path& file, std::string_view bytes) {
        std::string present;
        if (ReadWholeFile(file, present) && present == bytes) {
            ++report_.unchanged;
            return {};
        }
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return Status::Error("cannot create " + file.parent_path().string() + ": " +
                                 error.message());
        const auto before = std::filesystem::last_write_time(file, error);
        const bool existed = !error;
        if (auto status = WriteFileAtomically(file, bytes); !status)
            return status;
        if (existed)
            MoveDateOnFrom(file, before);
        ++report_.written;
        return {};
    }

  private:
    // nginx's ETag is the file's size and its modification time in whole
    // seconds: a change of the same size within the second of the previous
    // version would keep the old ETag, and clients would be told 304 for new
    // bytes. The new version's date is moved past the old one's second.
    static void MoveDateOnFrom(const std::filesystem::path& file,
                               std::filesystem::file_time_type before) {
        using std::chrono::floor;
        using std::chrono::seconds;
        std::error_code error;
        const auto now = std::filesystem::last_write_time(file, error);
        if (error || floor<seconds>(now) > floor<seconds>(before))
            return;
        std::filesystem::last_write_time(file, floor<seconds>(before) + seconds(1), error);
    }

    PublishReport& report_;
};

// Logos left from stations that have gone; nothing but "<digits>.gif" files
// is ever removed.
Status RemoveStaleLogos(const Catalogue& catalogue, const std::filesystem::path& folder,
                        PublishReport& report) {
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        // Up to 18 digits: every such number fits the station id's type.
        if (entry.path().extension() != ".gif" || name.size() <= 4 || name.size() > 22)
            continue;
        const auto stem = name.substr(0, name.size() - 4);
        if (stem.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (!catalogue.logos.contains(std::stoll(stem)))
            stale.push_back(entry.path());
    }
    if (error)
        return Status::Error("cannot list " + folder.string() + ": " + error.message());
    for (const auto& file : stale) {
        if (std::filesystem::remove(file, error))
            ++report.removed;
        if (error)
            return Status::Error("cannot remove " + file.string() + ": " + error.message());
    }
    return {};
}

}  // namespace

Result<PublishReport> Publish(const Catalogue& catalogue, const std::optional<Release>& release,
                              const std::filesystem::path& root) {
    using R = Result<PublishReport>;
    PublishReport report;
    Writer writer(report);
    const std::pair<std::string_view, std::string> lists[] = {
        {kAreaLocation, AreaRows(catalogue)},
        {kRecommendLocation, RecommendRows(catalogue)},
        {kChannelLocation, ChannelRows(catalogue)},
        {kAltLocation, AltListText(catalogue)}};
    for (const auto& [location, bytes] : lists) {
        // The compressed copy lets nginx send gzip without compressing each
        // time; its bytes depend only on the list, so it too stays untouched
        // when the list does not change.
        auto gzip = GzipBytes(bytes);
        if (!gzip)
            return R(gzip.status());
        const auto file = root / location;
        if (auto status = writer.Put(file.string() + ".gz", *gzip); !status)
            return R(status);
        if (auto status = writer.Put(file, bytes); !status)
            return R(status);
    }
    const auto logoFolder = root / kLogoFolder;
    for (const auto& [id, gif] : catalogue.logos) {
        if (auto status = writer.Put(logoFolder / (std::to_string(id) + ".gif"), gif); !status)
            return R(status);
    }
    if (FileExists(logoFolder)) {
        if (auto status = RemoveStaleLogos(catalogue, logoFolder, report); !status)
            return R(status);
    }
    if (release) {
        if (!SafeFileName(release->fileName))
            return R::Error("the release's file name \"" + release->fileName +
                            "\" is not a plain file name");
        const auto file = root / kUpdateFolder / release->fileName;
        if (auto status = writer.Put(file, release->installer); !status)
            return R(status);
        // The installer goes first, so a signature never stands beside an
        // installer it does not sign.
        if (auto status = writer.Put(file.string() + ".sig", release->signature); !status)
            return R(status);
    }
    return report;
}

}  // namespace korvale::directory
