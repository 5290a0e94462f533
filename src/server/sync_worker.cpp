#include "sync_worker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "account_file.h"
#include "alt_refresh.h"
#include "answer_parsers.h"
#include "atomic_file.h"
#include "data_files.h"
#include "fetch_text.h"
#include "http_client.h"
#include "list_refresh.h"
#include "log.h"
#include "protocol.h"
#include "session.h"

namespace korvale {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTraceWake{1000};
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
    LogInfo("Synchronisation starts: looking up the application server at " + directoryServer_);
    Synchronise();
    LogHowSynchronisationEnded();
    // Nothing more comes from this worker for the update timer to take.
    s_.SyncSettled = 1;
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

void TMyThread::ExecuteFailed(const std::string& what) {
    failure_ = Status::Error(what);
    s_.SyncSettled = 1;
    // Nothing is left to wait for at the close.
    s_.SyncWorkerRun = RunFlag::Stopped;
}

void TMyThread::LogHowSynchronisationEnded() const {
    if (synchronised_)
        LogInfo("Synchronisation done");
    else if (!failure_)
        LogError("Synchronisation stopped: " + failure_.message());
    else
        LogInfo("Synchronisation stopped: asked to stop");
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
        LogDebug("Application server not known yet; asking again in " +
                 std::to_string(pause.count()) + " ms");
    }
}

void TMyThread::Synchronise() {
    std::string appServer;
    if (!LookUpAppServer(appServer) || StopRequested())
        return;
    appServer = AppServerFromLookup(directoryServer_, appServer);
    s_.AppServer = appServer;
    s_.LogoWorkerRun = RunFlag::Run;
    s_.ServerKnown = 1;
    LogInfo("Application server " + appServer);

    const GiveUp stop = [this] { return StopRequested(); };
    const std::string& dataDir = s_.DataDir;
    const auto accountPath = AccountFilePath(dataDir);
    std::string config;
    AccountFile account;  // stored version and channel stay empty at a first start

    StoredAccount stored = LoadAccountFile(accountPath);
    if (stored.state == StoredAccountState::Unreadable) {
        failure_ = Status::Error(stored.why);
        return;
    }
    if (stored.state == StoredAccountState::Damaged) {
        // Nothing in it can be trusted to go into a request; the new account
        // replaces it.
        LogWarning("The account file " + accountPath + " is damaged (" + stored.why +
                   "): it is discarded and a new account is asked for");
    }
    if (stored.state != StoredAccountState::Sound) {
        if (stored.state == StoredAccountState::Missing)
            LogInfo("No account yet: asking the server for one");
        const auto answer = FetchText(s_, client_, ConfigUrl(appServer), kMaxTextAnswerBytes, stop);
        if (answer.status == FetchStatus::Cancelled)
            return;
        TakeText(answer, config);  // a failure leaves the answer empty
        const auto parsed = ParseAccount(config);
        account.userId = parsed.userId;
        account.password = parsed.password;
        failure_ = WriteAccountFile(accountPath, account.userId, account.password);
        if (!failure_)
            return;
    } else {
        account = std::move(stored.account);
        const auto answer = FetchText(
            s_, client_, ConfigUrlWithAccount(appServer, account.userId, account.password),
            kMaxTextAnswerBytes, stop);
        if (answer.status == FetchStatus::Cancelled)
            return;
        TakeText(answer, config);
    }
    if (config.empty())
        LogWarning("No configuration received: the lists keep their files");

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
                                   FileIn(dataDir, kAreaListFile), stop)) ||
        !refreshed(RefreshRecommendList(s_, client_, appServer, locations.recommend,
                                        FileIn(dataDir, kRecommendListFile), stop)) ||
        !refreshed(RefreshChannelList(s_, client_, appServer, locations.channel,
                                      FileIn(dataDir, kChannelListFile), stop))) {
        return;
    }

    // An account written by another version tells the server this one's
    // version and channel, once: the file is rewritten whatever the answer.
    const bool upgrade = !account.version.empty() &&
                         (account.version != kProgramVersion || account.channel != kChannelId);
    if (upgrade) {
        LogInfo("Account written by version " + account.version +
                ": telling the server this version");
        const auto answer =
            FetchText(s_, client_, AccountUpgradeUrl(appServer, account.userId, account.password),
                      kMaxTextAnswerBytes, stop);
        if (answer.status == FetchStatus::Cancelled)
            return;
        TakeText(answer, config);  // a non-empty answer is searched for the installer instead
        failure_ = WriteAccountFile(accountPath, account.userId, account.password);
        if (!failure_)
            return;
    }

    if (ReminderMarkerExists(dataDir)) {
        s_.UpdateUrl = std::string();
        if (const auto installer = FindInstallerLocation(config)) {
            s_.UpdateUrl = AppServerUrl(appServer, *installer);
            s_.UpdateSignal = UpdateNotice::CheckFinished;
            LogInfo("Update offered at " + s_.UpdateUrl.Get());
        } else {
            LogInfo("No update offered");
        }
    } else {
        LogInfo("Update reminders are off: no update is offered at start");
    }

    // Last, so that a slow or hanging answer delays nothing the listener
    // waits for; without a configuration the server is not to be trusted.
    if (!config.empty() &&
        RefreshAltList(s_, client_, appServer, FileIn(dataDir, kAltListFile), stop).outcome ==
            RefreshOutcome::Cancelled) {
        return;
    }
    synchronised_ = true;
}

void TMyThread::ServeLogoRestarts() {
    const auto wanted = [this] { return StopRequested() || s_.LogoRestartRequest.load() == 1; };
    while (!StopRequested()) {
        if (trace_)
            trace_("my正在运行");
        if (s_.LogoRestartRequest.load() == 1 && s_.LogoRestartRequest.exchange(0) == 1) {
            // A worker whose thread cannot start is logged where it starts
            // and counts as stopped; the next request tries afresh.
            if (auto worker = makeLogoWorker_ ? makeLogoWorker_() : nullptr) {
                LogInfo("Starting a fresh logo worker");
                (void)s_.LogoWorker.Start(std::move(worker));
            }
        }
        // Every flag of `wanted` pulses `Changed`: only the trace, while it
        // is wanted, needs a timed wake.
        if (s_.TraceWanted.load() == 1)
            s_.Changed.WaitFor(kTraceWake, wanted);
        else
            s_.Changed.Wait([&] { return wanted() || s_.TraceWanted.load() == 1; });
    }
}

}  // namespace korvale
