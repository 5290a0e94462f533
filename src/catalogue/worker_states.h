#pragma once

#include <cstdint>

namespace korvale {

// The run flag of a worker, the hand-shake between the window and one of its
// workers: the window sets Run before it starts the worker and AskedToStop
// when it closes; the worker answers Stopped as it ends. A fresh session holds
// AskedToStop.
enum class RunFlag : std::int32_t {
    AskedToStop = 0,
    Run = 1,
    Stopped = 2,
};

// Where the manual update check behind "检查更新" stands (`ManualCheckState`).
// The menu takes Running in one step, so that a second click starts no second
// check; the checker leaves Ended however it ends.
enum class ManualCheckPhase : std::int32_t {
    NotStarted = 0,
    Running = 1,
    Ended = 2,
};

}  // namespace korvale
