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
    auto stopped = [](const State& run) { return [&run] { return run.load() == 2; }; };

    // The monitor's wait ticks at least once, then resets the shared counter.
    do {
        tick(stopped(s.PlayWorkerRun));
        if (ticks > kTickLimit) {
            ticks = 0;
            break;
        }
    } while (s.PlayWorkerRun.load() != 2);

    auto waitWhile = [&](auto busy) {
        while (busy()) {
            tick([&] { return !busy(); });
            if (ticks > kTickLimit)
                break;
        }
    };
    waitWhile([&] { return s.LogoWorkerRun.load() != 2; });
    if (!s.LogoStationId.Empty() && steps.afterLogoWorker)
        steps.afterLogoWorker();
    waitWhile([&] { return s.SyncWorkerRun.load() != 2; });
    waitWhile([&] { return s.ManualCheckState.load() == 1; });
    return used;
}

}  // namespace korvale
