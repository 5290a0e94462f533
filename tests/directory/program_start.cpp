/*
 * Runs one program start headless. A sync worker runs over a Session whose data and app folders
 * are both the temporary folder; the function waits until the worker reports it is idle, reads the
 * three list-ready flags, then asks the worker to stop and joins it. Returns nullopt if the worker
 * fails to start, does not go idle, or does not finish within patience.
 */
#include "program_start.h"

#include <atomic>
#include <memory>

#include "http_client.h"
#include "session.h"
#include "sync_worker.h"

namespace korvale::test {

std::optional<std::vector<int>> RunProgramStart(const TempDir& data, const std::string& address,
                                                std::chrono::milliseconds patience) {
    Session session;
    session.DataDir = data.Slashed();
    session.AppDir = data.Slashed();
    session.SyncWorkerRun = RunFlag::Run;
    HttpClient client;
    std::atomic<bool> idled{false};
    auto worker = std::make_shared<TMyThread>(session, client, nullptr, address);
    // The worker traces once it has nothing left to do.
    worker->SetTrace([&](const std::string&) {
        // idled is set before Notify so the WaitFor predicate sees it when woken.
        idled = true;
        session.Changed.Notify();
    });
    if (!session.SyncWorker.Start(worker))
        return std::nullopt;
    const bool synchronised = session.Changed.WaitFor(patience, [&] { return idled.load(); });
    // The flags are read before the stop request, in the order area, recommend, channel.
    std::vector<int> flags{session.AreaListReady.load(), session.RecommendListReady.load(),
                           session.ChannelListReady.load()};
    session.SyncWorkerRun = RunFlag::AskedToStop;
    const bool ended = worker->WaitFinished(patience);
    // The worker is joined even after a timeout, so no thread outlives the session.
    session.SyncWorker.Join();
    if (!synchronised || !ended)
        return std::nullopt;
    return flags;
}

}  // namespace korvale::test
