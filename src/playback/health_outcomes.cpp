/*
 * Adapts the station health store to the StationOutcomes interface: successes and failures are
 * forwarded to the shared store stamped with the clock's time, and the address that last worked is
 * read back from it. The factory supplies the system clock, truncated to whole seconds, when none
 * is given.
 */
#include "health_outcomes.h"

#include <utility>

#include "health_store.h"

namespace korvale {
namespace {

class HealthOutcomes final : public StationOutcomes {
  public:
    HealthOutcomes(std::shared_ptr<HealthStore> store, HealthClock clock)
        : store_(std::move(store)), clock_(std::move(clock)) {}

    std::optional<std::string> AddressThatWorked(const std::string& stationId) override {
        return store_->AddressThatWorked(stationId);
    }
    void Succeeded(const std::string& stationId, const std::string& url) override {
        store_->RecordSuccess(stationId, url, clock_());
    }
    void Failed(const std::string& stationId) override {
        store_->RecordFailure(stationId, clock_());
    }

  private:
    std::shared_ptr<HealthStore> store_;
    HealthClock clock_;
};

std::chrono::sys_seconds SystemNow() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace

std::shared_ptr<StationOutcomes> MakeHealthOutcomes(std::shared_ptr<HealthStore> store,
                                                    HealthClock clock) {
    // Calling an empty std::function throws, so an empty clock is replaced before it is stored.
    if (!clock)
        clock = SystemNow;
    return std::make_shared<HealthOutcomes>(std::move(store), std::move(clock));
}

}  // namespace korvale
