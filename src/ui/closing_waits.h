#pragma once

#include <functional>

namespace korvale {

class Session;

// The window's bounded waits for its workers at close. One tick counter
// serves every wait: the playback monitor's wait may use up to 11 ticks and
// then resets the counter; the logo, synchronisation and manual-check waits
// share what is left of the next 11 ticks. A tick lasts 100 ms at most and
// ends early as soon as the awaited flag reaches its value, so a close never
// takes longer than the fixed schedule and usually far less. A worker whose
// thread is not running (never started, or ended) is not waited for.
//
// The waits only bound the close; the threads are joined later, at the
// program's end (JoinWorkers).
struct ClosingSteps {
    std::function<void()> afterLogoWorker;  // copies the default logo when due
};

// Returns the number of ticks used (for tests).
int RunClosingWaits(Session& session, const ClosingSteps& steps);

}  // namespace korvale
