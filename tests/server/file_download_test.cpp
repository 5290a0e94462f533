// The download worker against the loopback server: progress, the temporary
// file, cancelling, failures, and the signature check of installers.
#include "file_download.h"

#include <filesystem>
#include <new>
#include <set>

#include "captured_log.h"
#include "installer_check.h"
#include "protocol.h"
#include "server_fixture.h"
#include "signing_keys.h"
#include "varied_bytes.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;
using test::Endpoint;
using test::Failure;
using test::kPatience;

constexpr const char* kLocation = "files/korvale-setup.exe";

class FileDownload : public test::ServerFixture {
  protected:
    FileDownload() { server.SetInstallerLocation(kLocation); }

    std::string Url() const { return AppServerUrl(server.Address(), kLocation); }
    std::string Target() const { return dir.Slashed() + "apk.exe"; }

    // Runs a download to its end and records what it reported.
    void Download(const std::string& url, const std::string& target, DownloadCheck check = {},
                  const std::function<void(TFileDownLoadThread&)>& whileRunning = {},
                  std::optional<DownloadLimits> limits = std::nullopt) {
        auto thread = std::make_shared<TFileDownLoadThread>(
            url, target,
            [this](TFileDownLoadThread&, std::uint64_t progress, std::uint64_t total) {
                std::lock_guard lock(mutex);
                reports.emplace_back(progress, total);
            },
            [this](TFileDownLoadThread&) {
                {
                    std::lock_guard lock(mutex);
                    ++endings;
                    completed = true;
                }
                session.Changed.Notify();
            },
            [this](TFileDownLoadThread&, DownloadError e) {
                {
                    std::lock_guard lock(mutex);
                    ++endings;
                    error = e;
                }
                session.Changed.Notify();
            });
        thread->SetCheck(std::move(check));
        if (limits)
            thread->SetLimits(std::move(*limits));
        Started(thread);
        if (whileRunning)
            whileRunning(*thread);
        ASSERT_TRUE(thread->WaitFinished(kPatience));
        std::lock_guard lock(mutex);
        EXPECT_EQ(endings, 1);
    }

    // The names in the data folder: no temporary file may be left behind.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    void Reset() {
        std::lock_guard lock(mutex);
        reports.clear();
        endings = 0;
        completed = false;
        error.reset();
    }

    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    int endings = 0;
    bool completed = false;
    std::optional<DownloadError> error;
};

TEST_F(FileDownload, ReportsGrowingCountsAgainstTheTotalAndCompletes) {
    const auto bytes = test::VariedBytes(3 * 1048576 + 17);
    server.SetInstaller(bytes);
    Download(Url(), Target());

    EXPECT_TRUE(completed);
    EXPECT_TRUE(dir.Read("apk.exe") == bytes);
    EXPECT_EQ(Files(), std::set<std::string>{"apk.exe"});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().first, bytes.size());
    EXPECT_EQ(reports.back().second, bytes.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].second == 0 || reports[i].second == bytes.size());
        if (i > 0) {
            EXPECT_GE(reports[i].first, reports[i - 1].first);
            EXPECT_NE(reports[i], reports[i - 1]) << "an unchanged count was reported again";
        }
    }
}

TEST_F(FileDownload, CompletesWithTheTotalUnknownWhenNoLengthIsSent) {
    const auto bytes = test::VariedBytes(700000);
    server.SetInstaller(bytes);
    server.SetFailure(Endpoint::Installer, Failure::NoLength);
    Download(Url(), Target());

    EXPECT_TRUE(completed);
    EXPECT_TRUE(dir.Read("apk.exe") == bytes);
    ASSERT_FALSE(reports.empty());
    for (const auto& [progress, total] : reports)
        EXPECT_EQ(total, 0u);
    EXPECT_EQ(reports.back().first, bytes.size());
}

TEST_F(FileDownload, FailsWithoutLeavingAFileWhenTheServerRefusesOrIsAbsent) {
    struct Case {
        const char* name;
        Failure failure;
        bool absentServer;
    };
    const Case cases[] = {
        {"not found", Failure::Status404, false},
        {"server error", Failure::Status500, false},
        {"dropped", Failure::Drop, false},
        {"nobody listening", Failure::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        endings = 0;
        completed = false;
        error.reset();
        server.SetFailure(Endpoint::Installer, c.failure);
        const auto url = c.absentServer
                             ? AppServerUrl(test::FakeDirectoryServer::ClosedAddress(), kLocation)
                             : Url();
        Download(url, Target());
        EXPECT_FALSE(completed);
        EXPECT_EQ(error, DownloadError::Failed);
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(FileDownload, StopsOnTerminateEvenWhileTheServerIsSilent) {
    server.SetFailure(Endpoint::Installer, Failure::Hang);
    Download(Url(), Target(), {}, [this](TFileDownLoadThread& thread) {
        ASSERT_TRUE(server.WaitForRequests("/files/", 1, kPatience));
        thread.Terminate();
    });
    server.ReleaseHangs();
    EXPECT_FALSE(completed);
    EXPECT_EQ(error, DownloadError::Aborted);
    EXPECT_TRUE(Files().empty());
}

TEST_F(FileDownload, StopsAtTheProgramsEndThoughNobodyTerminatedIt) {
    server.SetFailure(Endpoint::Installer, Failure::Hang);
    Download(Url(), Target(), {}, [this](TFileDownLoadThread&) {
        ASSERT_TRUE(server.WaitForRequests("/files/", 1, kPatience));
        curl.AbortTransfers();
    });
    server.ReleaseHangs();
    EXPECT_FALSE(completed);
    EXPECT_EQ(error, DownloadError::Aborted);
    EXPECT_TRUE(Files().empty());
}

TEST_F(FileDownload, ReportsAFileThatCannotBeWritten) {
    Download(Url(), dir.Slashed() + "missing/apk.exe");
    EXPECT_EQ(error, DownloadError::WriteFailed);
}

TEST_F(FileDownload, ARefusedFileNeverTakesTheTargetsPlace) {
    dir.Write("apk.exe", "an older installer nobody checked");
    std::string checkedFile;
    Download(Url(), Target(),
             [&](const std::string& url, const std::string& file, const std::function<bool()>&) {
                 EXPECT_EQ(url, Url());
                 checkedFile = file;
                 return false;
             });
    EXPECT_EQ(error, DownloadError::Rejected);
    EXPECT_NE(checkedFile, Target()) << "the check runs before the file takes its place";
    EXPECT_TRUE(Files().empty());
}

TEST_F(FileDownload, TakesAnInstallerOnlyWithItsOwnValidSignature) {
    test::SigningKeys keys;
    test::SigningKeys strangers;
    const auto bytes = test::VariedBytes(400000);
    auto tampered = bytes;
    tampered[1234] = static_cast<char>(tampered[1234] ^ 0x20);
    struct Case {
        const char* name;
        std::optional<std::string> signature;
        bool taken;
    };
    const Case cases[] = {
        {"valid", keys.SignatureRecord(bytes), true},
        {"valid without a stated size", keys.SignatureRecord(bytes, std::nullopt), true},
        {"missing", std::nullopt, false},
        {"signed by another key", strangers.SignatureRecord(bytes), false},
        {"for other bytes", keys.SignatureRecord(tampered), false},
        {"truncated", keys.SignatureRecord(bytes).substr(0, 40), false},
        {"not a signature", std::string(5000, 'a'), false},
        {"the bare signature", keys.Sign(bytes), false},
    };
    server.SetInstaller(bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Target());
        endings = 0;
        completed = false;
        error.reset();
        server.SetInstallerSignature(c.signature);
        Download(Url(), Target(), SignedInstallerCheck(keys.PublicKey()));
        EXPECT_EQ(completed, c.taken);
        if (c.taken) {
            EXPECT_TRUE(dir.Read("apk.exe") == bytes);
        } else {
            EXPECT_EQ(error, DownloadError::Rejected);
            EXPECT_TRUE(Files().empty());
        }
    }
    EXPECT_EQ(server.CountRequests(std::string("/") + kLocation + ".sig"), std::size(cases));
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

using test::Endpoint;
using test::Failure;
using test::kPatience;

// A check whose preparation states `size` and that verifies nothing.
DownloadCheck Stating(std::optional<std::uint64_t> size) {
    return DownloadCheck(
        [size](const std::string&, const std::function<bool()>&) {
            return DownloadPlan{true, size};
        },
        {});
}

// The bytes of the files in `folder`, for a disk that holds `capacity` at most.
DiskRoomProbe DiskOf(std::uint64_t capacity) {
    return [capacity](const std::filesystem::path& folder) -> std::optional<std::uint64_t> {
        std::uint64_t used = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            used += entry.file_size();
        return capacity - std::min(capacity, used);
    };
}

TEST_F(FileDownload, StopsAtTheStatedSizeOrTheLimitAndLeavesNoFile) {
    DownloadLimits small;
    small.maxBytes = 2u << 20;
    struct Case {
        const char* name;
        Failure failure;  // Endless: an answer that never ends
        std::optional<std::uint64_t> stated;
        std::optional<DownloadLimits> limits;
    };
    const Case cases[] = {
        {"endless, size stated", Failure::Endless, 1u << 20, std::nullopt},
        {"endless, no size stated", Failure::Endless, std::nullopt, small},
        {"a length larger than stated", Failure::None, 100000, std::nullopt},
        {"chunks beyond the stated size", Failure::NoLength, 100000, std::nullopt},
    };
    server.SetInstaller(test::VariedBytes(300000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        server.SetFailure(Endpoint::Installer, c.failure);
        Download(Url(), Target(), Stating(c.stated), {}, c.limits);
        EXPECT_FALSE(completed);
        EXPECT_EQ(error, DownloadError::TooLarge);
        EXPECT_TRUE(Files().empty());
        std::lock_guard lock(mutex);
        const auto limit = c.stated.value_or(small.maxBytes);
        for (const auto& [progress, total] : reports)
            EXPECT_LE(progress, limit);
    }
}

TEST_F(FileDownload, AnExactlyStatedSizeIsTaken) {
    const auto bytes = test::VariedBytes(300000);
    server.SetInstaller(bytes);
    Download(Url(), Target(), Stating(bytes.size()));
    EXPECT_TRUE(completed);
    EXPECT_TRUE(dir.Read("apk.exe") == bytes);
}

TEST_F(FileDownload, StopsWhenTheDiskWouldKeepLessThanItsReserve) {
    DownloadLimits limits;
    limits.reserveBytes = 4u << 20;
    limits.room = DiskOf(limits.reserveBytes + (3u << 20));
    struct Case {
        const char* name;
        Failure failure;
        std::optional<std::uint64_t> stated;
        bool requested;  // a stated size too large for the disk is never fetched
    };
    const Case cases[] = {
        {"endless answer", Failure::Endless, std::nullopt, true},
        {"stated size beyond the room", Failure::None, 5u << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        server.ClearRequests();
        server.SetFailure(Endpoint::Installer, c.failure);
        test::CapturedLog log;
        Download(Url(), Target(), Stating(c.stated), {}, limits);
        EXPECT_EQ(error, DownloadError::TooLarge);
        EXPECT_TRUE(Files().empty());
        EXPECT_EQ(server.CountRequests("/files/"), c.requested ? 1u : 0u);
        EXPECT_TRUE(log.Contains("the disk lacks room")) << log.Text();
    }
}

TEST_F(FileDownload, ATricklingOrEndlessTransferFailsWithinItsLimits) {
    DownloadLimits limits;
    limits.lowSpeedTime = std::chrono::seconds(1);
    limits.deadline = std::chrono::milliseconds(1500);
    // Endless at 6.4 MB/s would pass 512 MiB only after 80 s.
    for (const auto failure : {Failure::Trickle, Failure::Endless}) {
        SCOPED_TRACE(static_cast<int>(failure));
        Reset();
        server.SetFailure(Endpoint::Installer, failure);
        const auto before = std::chrono::steady_clock::now();
        Download(Url(), Target(), {}, {}, limits);
        EXPECT_EQ(error, DownloadError::Failed);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15));
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(FileDownload, AnExceptionInTheCheckIsReportedAsAFailureOnce) {
    server.SetInstaller(test::VariedBytes(100000));
    Download(Url(), Target(),
             [](const std::string&, const std::string&, const std::function<bool()>&) -> bool {
                 throw std::bad_alloc();
             });
    EXPECT_FALSE(completed);
    EXPECT_EQ(error, DownloadError::Failed);  // Download() checks there was one ending
    EXPECT_TRUE(Files().empty());
}

TEST_F(FileDownload, AnInstallerLargerThanItsRecordStatesIsNeverTaken) {
    test::SigningKeys keys;
    const auto bytes = test::VariedBytes(400000);
    server.SetInstaller(bytes);
    server.SetInstallerSignature(keys.SignatureRecord(bytes, bytes.size() - 1));
    Download(Url(), Target(), SignedInstallerCheck(keys.PublicKey()));
    EXPECT_EQ(error, DownloadError::TooLarge);
    EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace korvale
