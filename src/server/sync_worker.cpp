#include "sync_worker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "account_file.h"
#include "answer_parsers.h"
#include "atomic_file.h"
#include "fetch_text.h"
#include "http_client.h"
#include "list_refresh.h"
#include "protocol.h"
#include "session.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kIdleWake{1000};
// A close sets `ClosingFlag` just before it sets the run flag to AskedToStop;
// the worker waits that long at most so that its Stopped is not overwritten.
constexpr milliseconds kCloseOrderWait{1000};

}  // namespace

TMyThread::TMyThread(Session& session, HttpClient& client, LogoWorkerFactory makeLogoWorker,
                     std::string directoryServer)
    : s_(session),
      client_(client),
      makeLogoWorker_(std::move(makeLogoWorker)),
      directoryServer_(std::move(directoryServer)) {}

TMyThread::TMyThread(Session& session, HttpClient& client, LogoWorkerFactory makeLogoWorker)
    : TMyThread(session, client, std::move(makeLogoWorker), DirectoryServerAddress()) {}

bool TMyThread::StopRequested() const {
    return s_.SyncWorkerRun.load() != RunFlag::Run || s_.ClosingFlag.load() == 1;
}

void TMyThread::Execute() {
    Synchronise();
    if (!StopRequested())
        ServeLogoRestarts();

    // A restart request left unanswered: its asker has ended, so no logo
    // worker is left to report that the logo workers stopped.
    if (s_.LogoRestartRequest.load() == 1) {
        RunFlag asked = RunFlag::AskedToStop;
        s_.LogoWorkerRun.compare_exchange(asked, RunFlag::Stopped);
    }
    if (s_.ClosingFlag.load() == 1) {
        s_.Changed.WaitFor(kCloseOrderWait,
                           [this] { return s_.SyncWorkerRun.load() != RunFlag::Run; });
    }
    s_.SyncWorkerRun = RunFlag::Stopped;
}

bool TMyThread::LookUpAppServer(std::string& appServer) {
    const auto url = AppServerLookupUrl(directoryServer_);
    const GiveUp stop = [this] { return StopRequested(); };
    auto pause = kFirstLookupPause;
    for (;;) {
        if (s_.Changed.WaitFor(pause, stop))
            return false;
        const auto answer = FetchText(s_, client_, url, kMaxTextAnswerBytes, stop);
        if (answer.status == FetchStatus::Cancelled)
            return false;
        if (TakeText(answer, appServer))
            return true;
        pause = std::min(pause * 2, kLongestLookupPause);
    }
}

void TMyThread::Synchronise() {
    std::string appServer;
    if (!LookUpAppServer(appServer) || StopRequested())
        return;
    s_.AppServer = appServer;
    s_.LogoWorkerRun = RunFlag::Run;
    s_.ServerKnown = 1;

    const GiveUp stop = [this] { return StopRequested(); };
    const std::string& dataDir = s_.DataDir;
    const auto accountPath = AccountFilePath(dataDir);
    std::string config;
    AccountFile account;  // stored version and channel stay empty at a first start

    if (!FileExists(accountPath)) {
        const auto answer = FetchText(s_, client_, ConfigUrl(appServer), kMaxTextAnswerBytes, stop);
        if (answer.status == FetchStatus::Cancelled)
            return;
        TakeText(answer, config);  // a failure leaves the answer empty
        const auto parsed = ParseAccount(config);
        account.userId = parsed.userId;
        account.password = parsed.password;
        failure_ = WriteAccountFile(accountPath, account.userId, account.password);
        if (!failure_.empty())
            return;
    } else {
        auto stored = ReadAccountFile(accountPath);
        if (!stored) {
            failure_ = "cannot read " + accountPath;
            return;
        }
        account = std::move(*stored);
        const auto answer = FetchText(
            s_, client_, ConfigUrlWithAccount(appServer, account.userId, account.password),
            kMaxTextAnswerBytes, stop);
        if (answer.status == FetchStatus::Cancelled)
            return;
        TakeText(answer, config);
    }

    const auto locations = ParseListLocations(config);
    // Each refresh decides itself whether it downloads; a cancelled one or a
    // file that cannot be written ends the synchronisation.
    const auto refreshed = [this](const RefreshResult& result) {
        if (result.outcome == RefreshOutcome::WriteFailed)
            failure_ = result.error;
        return result.outcome != RefreshOutcome::Cancelled &&
               result.outcome != RefreshOutcome::WriteFailed;
    };
    if (!refreshed(RefreshAreaList(s_, client_, appServer, locations.area,
                                   dataDir + "area_list.txt", stop)) ||
        !refreshed(RefreshRecommendList(s_, client_, appServer, locations.recommend,
                                        dataDir + "recommend_list.txt", stop)) ||
        !refreshed(RefreshChannelList(s_, client_, appServer, locations.channel,
                                      dataDir + "channel_list.txt", stop))) {
        return;
    }

    // An account written by another version tells the server this one's
    // version and channel, once: the file is rewritten whatever the answer.
    const bool upgrade = !account.version.empty() &&
                         (account.version != kProgramVersion || account.channel != kChannelId);
    if (upgrade) {
        const auto answer =
            FetchText(s_, client_, AccountUpgradeUrl(appServer, account.userId, account.password),
                      kMaxTextAnswerBytes, stop);
        if (answer.status == FetchStatus::Cancelled)
            return;
        TakeText(answer, config);  // a non-empty answer is searched for the installer instead
        failure_ = WriteAccountFile(accountPath, account.userId, account.password);
        if (!failure_.empty())
            return;
    }

    if (ReminderMarkerExists(dataDir)) {
        s_.UpdateUrl = std::string();
        if (const auto installer = FindInstallerLocation(config)) {
            s_.UpdateUrl = AppServerUrl(appServer, *installer);
            s_.UpdateSignal = 1;
        }
    }
}

void TMyThread::ServeLogoRestarts() {
    const auto wanted = [this] { return StopRequested() || s_.LogoRestartRequest.load() == 1; };
    while (!StopRequested()) {
        if (trace_)
            trace_("my正在运行");
        if (s_.LogoRestartRequest.load() == 1 && s_.LogoRestartRequest.exchange(0) == 1) {
            // A worker whose thread cannot start is logged where it starts
            // and counts as stopped; the next request tries afresh.
            if (auto worker = makeLogoWorker_ ? makeLogoWorker_() : nullptr)
                (void)s_.LogoWorker.Start(std::move(worker));
        }
        s_.Changed.WaitFor(kIdleWake, wanted);
    }
}

}  // namespace korvale
