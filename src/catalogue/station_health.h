#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "alt_addresses.h"

namespace korvale {

// The station health file (kStationHealthFile): each station's last outcome,
// GBK, the header line then one row per station, every line ended by CR LF.
// Times are whole seconds since 1970 (UTC), 0 for never; the address is empty
// when none has played.
inline constexpr std::string_view kHealthListHeader = "id|last_success|last_failure|failures|url";

struct StationHealth {
    std::chrono::sys_seconds lastSuccess{};
    std::chrono::sys_seconds lastFailure{};
    unsigned failuresInRow = 0;  // every address failed, this many times since the last success
    std::string addressThatWorked;

    [[nodiscard]] bool LastAttemptFailed() const { return failuresInRow > 0; }
    friend bool operator==(const StationHealth&, const StationHealth&) = default;
};

using HealthRecords = std::map<std::string, StationHealth, StationIdOrder>;

struct HealthList {
    HealthRecords records;
    // Rows that were left out, or a missing header: the file should be rewritten.
    bool damaged = false;
};

// Parses the file's bytes. Lines end in LF or CR LF; blank lines are skipped.
// A row that does not read (too few fields, an id or a number that is not
// digits, an address that is not a stream address) is skipped and marks the
// list damaged; a station given twice keeps its last row. Text without the
// header gives no records.
[[nodiscard]] HealthList ParseHealthList(std::string_view gbk);

// The file as written: the header, then each station in id order.
[[nodiscard]] std::string FormatHealthList(const HealthRecords& records);

}  // namespace korvale
