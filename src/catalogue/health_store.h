#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "station_health.h"

namespace korvale {

// The stations' last outcomes, kept in the station health file. Thread-safe:
// the playback monitor records outcomes on its thread while the window asks
// about them on its own. The file is written whole, and only when a record
// changes; a file that cannot be written is logged and tried again at the next
// change, as the records in memory stay right.
class HealthStore final {
  public:
    // Reads `file`. A missing, unreadable or damaged file counts as empty (or
    // as the rows that still read) and is written anew at once; it is logged,
    // never an error to show.
    explicit HealthStore(std::filesystem::path file);
    HealthStore(const HealthStore&) = delete;
    HealthStore& operator=(const HealthStore&) = delete;

    [[nodiscard]] std::optional<StationHealth> Find(const std::string& stationId) const;
    [[nodiscard]] std::optional<std::string> AddressThatWorked(const std::string& stationId) const;
    // The station's last attempt failed on every address.
    [[nodiscard]] bool LastAttemptFailed(const std::string& stationId) const;
    // The last attempt failed, and not longer than `window` before `now`.
    [[nodiscard]] bool FailedWithin(const std::string& stationId, std::chrono::sys_seconds now,
                                    std::chrono::seconds window) const;

    void RecordSuccess(const std::string& stationId, const std::string& url,
                       std::chrono::sys_seconds now);
    void RecordFailure(const std::string& stationId, std::chrono::sys_seconds now);

    // Called, on the recording thread and outside the store's lock, after a
    // station's failed mark came or went. Empty to stop.
    void SetOnChange(std::function<void()> onChange);

  private:
    // Writes the records; with the lock held, so that two writes never cross.
    void SaveLocked();
    void Changed(bool markChanged, std::unique_lock<std::mutex>& lock);

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    HealthRecords records_;
    std::function<void()> onChange_;
};

}  // namespace korvale
