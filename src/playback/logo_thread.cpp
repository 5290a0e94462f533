#include "logo_thread.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "atomic_file.h"
#include "catalogue_files.h"
#include "data_files.h"
#include "last_station.h"
#include "list_data.h"
#include "log.h"
#include "play_list.h"
#include "session.h"
#include "station_id.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;

// The waits below end when their flag is written; this bound is only a
// safety net, long enough not to wake an idle program.
constexpr milliseconds kWake{5000};
// A close sets `ClosingFlag` and then `LogoWorkerRun` to AskedToStop; a worker
// that leaves its start wait on the first sees that long whether the second
// overwrote its Stopped.
constexpr milliseconds kCloseOrderWait{250};

}  // namespace

LogoView::~LogoView() = default;
void LogoView::ShowTrace(const std::string&) {}

TLogoThread::TLogoThread(Session& session, std::shared_ptr<LogoView> view, LogoFetch fetch)
    : s_(session), view_(std::move(view)), fetch_(std::move(fetch)) {}

bool TLogoThread::Running() const {
    return s_.LogoWorkerRun.load() == RunFlag::Run;
}

void TLogoThread::Execute() {
    if (!RestoreStation())
        return;

    while (Running()) {
        // At most one pass per kPassInterval; after that a new station wakes
        // the worker at once (`LogoStationId` pulses `Changed`). With nothing
        // to show it sleeps, or, while traces are wanted, passes every
        // kIdlePass to show that it runs.
        s_.Changed.WaitFor(kPassInterval, [this] { return !Running(); });
        const auto due = [this] {
            return !Running() || s_.LogoStationId.Get() != s_.ShownLogoId.Get();
        };
        if (s_.TraceWanted.load() == 1)
            s_.Changed.WaitFor(kIdlePass - kPassInterval, due);
        else
            s_.Changed.Wait([&] { return due() || s_.TraceWanted.load() == 1; });
        if (!Running())
            break;
        view_->ShowTrace("logo正在运行");
        const auto id = s_.LogoStationId.Get();
        if (id == s_.ShownLogoId.Get())
            continue;
        const auto shown = ShowLogoOf(id);
        if (shown == Shown::Stopped)
            break;
        if (shown == Shown::Failed) {
            // A fresh worker takes over; this one ends, so the workers stay
            // one at a time. The run flag stays Run for the fresh one, unless a
            // close asked for the stop meanwhile.
            s_.LogoRestartRequest = 1;
            RunFlag asked = RunFlag::AskedToStop;
            s_.LogoWorkerRun.compare_exchange(asked, RunFlag::Stopped);
            return;
        }
    }
    s_.LogoWorkerRun = RunFlag::Stopped;
}

// The start steps; false when the window closed while this worker waited.
bool TLogoThread::RestoreStation() {
    const std::string lastFile = FileIn(s_.DataDir, kLastStationFile);
    std::string name;
    if (FileExists(lastFile)) {
        std::string id;
        if (auto last = ReadLastStation(lastFile)) {
            id = last->id;
            name = last->name;
        } else {
            LogWarning("Last station not restored: " + last.message());
        }
        s_.LogoStationId = id;
        s_.CurrentStationId = id;
    } else {
        // First run: wait for the synchronisation worker's release.
        const auto released = [this] {
            return s_.LogoWorkerRun.load() != RunFlag::AskedToStop || s_.ClosingFlag.load() == 1;
        };
        while (!s_.Changed.WaitFor(kWake, released)) {
        }
        if (s_.LogoWorkerRun.load() == RunFlag::AskedToStop) {
            s_.LogoWorkerRun = RunFlag::Stopped;
            if (!s_.Changed.WaitFor(kCloseOrderWait,
                                    [this] { return s_.LogoWorkerRun.load() != RunFlag::Stopped; }))
                return false;
            RunFlag overwritten = RunFlag::AskedToStop;
            s_.LogoWorkerRun.compare_exchange(overwritten, RunFlag::Stopped);
            return false;
        }
        RememberFirstRecommended(name);
    }
    view_->ShowStatus("准备就绪···");
    view_->ShowStationName(name);
    return true;
}

// Makes the first recommended station the remembered one, with the play list
// of the recommended stations from it. The list file is read here, on this
// thread; the window's tables stay with the window.
void TLogoThread::RememberFirstRecommended(std::string& name) {
    auto list = ListData::Load(FileIn(s_.DataDir, kRecommendListFile));
    if (!list) {
        LogWarning("No first station to remember: " + list.message());
        return;
    }
    if (list->RowCount() == 0)
        return;
    const auto idColumn = list->ColumnIndex("id").value_or(0);
    const auto nameColumn = list->ColumnIndex("name").value_or(1);

    const std::string id(list->Field(0, idColumn));
    name = std::string(list->Field(0, nameColumn));
    s_.LogoStationId = id;
    s_.CurrentStationId = id;

    std::vector<std::string_view> ids;
    ids.reserve(list->RowCount());
    for (std::size_t row = 0; row < list->RowCount(); ++row) {
        ids.push_back(list->Field(row, idColumn));
    }
    // Failures to write are left for the play control to meet: it writes both
    // files again at the next start.
    const Status remembered = WriteLastStation(FileIn(s_.DataDir, kLastStationFile), {id, name});
    if (!remembered)
        LogWarning("First station not remembered: " + remembered.message());
    const Status listed =
        WritePlayList(FileIn(s_.DataDir, kPlayListFile), BuildPlayListRing(ids, 0));
    if (!listed)
        LogWarning("First play list not written: " + listed.message());
}

TLogoThread::Shown TLogoThread::ShowLogoOf(const std::string& id) {
    // Only digits may become part of a file name or a URL.
    if (!IsStationId(id))
        return ShowDefaultFor(id);

    const std::string file = LogoFilePath(s_.DataDir, id);
    if (!FileExists(file)) {
        const auto known = [this] { return s_.ServerKnown.load() == 1 || !Running(); };
        while (!s_.Changed.WaitFor(kWake, known)) {
        }
        if (!Running())
            return Shown::Stopped;
        if (fetch_)
            fetch_(s_.AppServer.Get(), id, [this] { return !Running(); });
        if (!Running())
            return Shown::Stopped;
    }
    if (FileExists(file)) {
        if (view_->ShowLogoFile(file)) {
            MarkShown(id);
            return Shown::Yes;
        }
        // A cached file that is no picture: drop it, so that the station's
        // logo is fetched anew the next time it is wanted, and show the
        // default logo meanwhile.
        LogWarning("Cached logo " + file + " is no picture: removed");
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return ShowDefaultFor(id);
}

TLogoThread::Shown TLogoThread::ShowDefaultFor(const std::string& id) {
    if (!view_->ShowDefaultLogo()) {
        LogError("The default logo cannot be shown: a fresh logo worker takes over");
        return Shown::Failed;
    }
    MarkShown(id);
    return Shown::Yes;
}

void TLogoThread::MarkShown(const std::string& id) {
    s_.ShownLogoId = id;
    if (s_.LogoRestartRequest.load() != 0)
        s_.LogoRestartRequest = 0;
}

}  // namespace korvale
