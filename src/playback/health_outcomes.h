#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "station_outcomes.h"

namespace korvale {

class HealthStore;

// The time the outcomes are stamped with; the system clock unless a test
// gives its own.
using HealthClock = std::function<std::chrono::sys_seconds()>;

// The playback monitor's outcomes, recorded in the station health store.
[[nodiscard]] std::shared_ptr<StationOutcomes> MakeHealthOutcomes(
    std::shared_ptr<HealthStore> store, HealthClock clock = {});

}  // namespace korvale
