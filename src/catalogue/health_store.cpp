/*
 * Keeps each station's play outcomes in memory behind one mutex and mirrors them to the health
 * file. The constructor loads whatever rows parse and rewrites the file at once unless it was read
 * cleanly. RecordSuccess and RecordFailure update a record under the lock and save while still
 * holding it. Changed then drops the lock and calls the onChange callback, but only when the
 * station's failed mark flipped. The query methods take the same lock and never create a record.
 */
#include "health_store.h"

#include <utility>

#include "atomic_file.h"
#include "log.h"

namespace korvale {

HealthStore::HealthStore(std::filesystem::path file) : file_(std::move(file)) {
    std::string bytes;
    const bool read = ReadWholeFile(file_, bytes);
    HealthList list = ParseHealthList(bytes);
    records_ = std::move(list.records);
    if (read && !list.damaged)
        return;
    // The file only speeds up the next start of a station and marks the dead
    // ones; whatever of it is lost is learnt again by playing.
    if (!read && FileExists(file_))
        LogWarning("Station health file unreadable, starting empty: " + file_.string());
    else if (read)
        LogWarning("Station health file damaged, kept " + std::to_string(records_.size()) +
                   " station(s): " + file_.string());
    // The lock is taken even during construction, keeping SaveLocked's rule that every write
    // happens with the mutex held.
    std::lock_guard lock(mutex_);
    SaveLocked();
}

std::optional<StationHealth> HealthStore::Find(const std::string& stationId) const {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(stationId);
    if (it == records_.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> HealthStore::AddressThatWorked(const std::string& stationId) const {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(stationId);
    if (it == records_.end() || it->second.addressThatWorked.empty())
        return std::nullopt;
    return it->second.addressThatWorked;
}

bool HealthStore::LastAttemptFailed(const std::string& stationId) const {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(stationId);
    return it != records_.end() && it->second.LastAttemptFailed();
}

bool HealthStore::FailedWithin(const std::string& stationId, std::chrono::sys_seconds now,
                               std::chrono::seconds window) const {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(stationId);
    if (it == records_.end() || !it->second.LastAttemptFailed())
        return false;
    // The window is inclusive: a failure exactly `window` before `now` still counts.
    return now - it->second.lastFailure <= window;
}

void HealthStore::RecordSuccess(const std::string& stationId, const std::string& url,
                                std::chrono::sys_seconds now) {
    std::unique_lock lock(mutex_);
    // operator[] creates a default record for an unknown station, which is then filled and judged
    // like any other.
    auto& health = records_[stationId];
    const bool markChanged = health.LastAttemptFailed();
    // A record whose lastSuccess is still the zero time point counts as changed, so a station's
    // first success is saved even when the address matches.
    const bool outcomeChanged = markChanged || health.addressThatWorked != url ||
                                health.lastSuccess == std::chrono::sys_seconds{};
    health.lastSuccess = now;
    health.failuresInRow = 0;
    health.addressThatWorked = url;
    // A station that keeps playing from the same address changes nothing worth
    // a disk write at each start; its time goes out with the next change.
    if (!outcomeChanged)
        return;
    SaveLocked();
    Changed(markChanged, lock);
}

void HealthStore::RecordFailure(const std::string& stationId, std::chrono::sys_seconds now) {
    std::unique_lock lock(mutex_);
    auto& health = records_[stationId];
    // Every failure is saved, since lastFailure and failuresInRow move each time. The callback
    // fires only when the station was not already marked failed.
    const bool markChanged = !health.LastAttemptFailed();
    health.lastFailure = now;
    ++health.failuresInRow;
    SaveLocked();
    Changed(markChanged, lock);
}

void HealthStore::SetOnChange(std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
}

void HealthStore::SaveLocked() {
    if (const Status saved = WriteFileAtomically(file_, FormatHealthList(records_)); !saved)
        LogWarning("Station health not saved: " + saved.message());
}

void HealthStore::Changed(bool markChanged, std::unique_lock<std::mutex>& lock) {
    if (!markChanged)
        return;
    // The callback is copied while locked so that a concurrent SetOnChange cannot replace it
    // mid-call. It runs unlocked so that it may call back into the store without deadlocking on
    // the non-recursive mutex.
    auto onChange = onChange_;
    lock.unlock();
    if (onChange)
        onChange();
}

}  // namespace korvale
