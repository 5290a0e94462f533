#include "closing_waits.h"

#include <chrono>

#include "session.h"

namespace korvale {
namespace {

constexpr auto kTick = std::chrono::milliseconds(100);
constexpr int kTickLimit = 10;

}  // namespace

int RunClosingWaits(Session& s, const ClosingSteps& steps) {
    int ticks = 0;
    int used = 0;
    auto tick = [&](auto done) {
        s.Changed.WaitFor(kTick, done);
        ++ticks;
        ++used;
    };
    // A worker has stopped when it answered so, or when its thread is not
    // running: never started, not startable, or already ended.
    auto stopped = [](const RunState& run, const WorkerHandle& worker) {
        return [&run, &worker] { return run.load() == RunFlag::Stopped || !worker.Running(); };
    };
    const auto monitorStopped = stopped(s.PlayWorkerRun, s.PlayWorker);

    // The monitor's wait ticks at least once (a tick whose flag is already
    // there ends at once), then resets the shared counter.
    do {
        tick(monitorStopped);
        if (ticks > kTickLimit) {
            ticks = 0;
            break;
        }
    } while (!monitorStopped());

    auto waitFor = [&](auto done) {
        while (!done()) {
            tick(done);
            if (ticks > kTickLimit)
                break;
        }
    };
    waitFor(stopped(s.LogoWorkerRun, s.LogoWorker));
    if (!s.LogoStationId.Empty() && steps.afterLogoWorker)
        steps.afterLogoWorker();
    waitFor(stopped(s.SyncWorkerRun, s.SyncWorker));
    waitFor([&s] {
        return s.ManualCheckState.load() != ManualCheckPhase::Running || !s.ManualChecker.Running();
    });
    return used;
}

}  // namespace korvale
