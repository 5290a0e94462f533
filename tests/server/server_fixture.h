#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "curl_global.h"
#include "fake_directory_server.h"
#include "http_client.h"
#include "session.h"
#include "temp_dir.h"
#include "worker.h"

namespace korvale::test {

// Generous limits for waits on a loaded machine; the waits end as soon as
// their condition holds.
inline constexpr std::chrono::milliseconds kPatience{20000};

// A data folder, a session as the window creates it, a client of its own and
// the loopback server playing both servers.
class ServerFixture : public ::testing::Test {
  protected:
    ServerFixture() { Prepare(session, dir.Slashed()); }

    // The values the window gives before it starts its workers.
    static void Prepare(Session& s, const std::string& dataDir) {
        s.DataDir = dataDir;
        s.AppDir = dataDir;
        s.SyncWorkerRun = RunFlag::Run;
        s.AreaListReady = 1;
        s.RecommendListReady = 1;
        s.ChannelListReady = 1;
    }

    // Waits until `pred` holds, woken by every change of the session.
    template <class Pred>
    bool WaitUntil(Pred pred, std::chrono::milliseconds limit = kPatience) {
        return session.Changed.WaitFor(limit, pred);
    }

    // Keeps a worker (from any thread), so that the test ends only after it.
    void Keep(std::shared_ptr<Worker> worker) {
        std::lock_guard lock(workersMutex);
        workers.push_back(std::move(worker));
    }

    // Starts a worker on a handle of the test's own and keeps it.
    template <class W>
    std::shared_ptr<W> Started(std::shared_ptr<W> worker) {
        Keep(worker);
        std::lock_guard lock(workersMutex);
        EXPECT_TRUE(handles.emplace_back().Start(worker)) << "a worker did not start";
        return worker;
    }

    // Asks every worker to stop the way the closing window does and waits for
    // all of them, including those started meanwhile.
    void StopWorkers() {
        session.ClosingFlag = 1;
        session.LogoWorkerRun = RunFlag::AskedToStop;
        session.SyncWorkerRun = RunFlag::AskedToStop;
        for (std::size_t done = 0;;) {
            std::shared_ptr<Worker> next;
            {
                std::lock_guard lock(workersMutex);
                if (done == workers.size())
                    break;
                next = workers[done++];
            }
            EXPECT_TRUE(next->WaitFinished(kPatience)) << "a worker did not end";
        }
    }

    ~ServerFixture() override { StopWorkers(); }

    CurlGlobal curl;
    TempDir dir;
    // Declared before the client: the client goes first and closes its
    // keep-alive connections, so the server stops without waiting on them.
    FakeDirectoryServer server;
    Session session;
    HttpClient client;
    std::mutex workersMutex;
    std::vector<std::shared_ptr<Worker>> workers;
    // Own the threads of the workers the test starts itself; they join them
    // before the client goes.
    std::deque<WorkerHandle> handles;
};

}  // namespace korvale::test
