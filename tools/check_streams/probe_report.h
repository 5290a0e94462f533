#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "station_addresses.h"
#include "stream_probe.h"

namespace korvale {

// results[i][j] is what address j of station i gave.
using StationResults = std::vector<std::vector<ProbeResult>>;

// The report: UTF-8, tab-separated, a header line, then one line per address
// in the order of the stations and their addresses. Columns: id, name, url,
// answered (yes/no), http_status (empty without an answer), content_type,
// seconds (to the first audio bytes, two decimals; empty when not working),
// error (why it is not working).
[[nodiscard]] std::string FormatReport(const std::vector<StationAddresses>& stations,
                                       const StationResults& results);

struct ReportTotals {
    std::size_t addresses = 0;
    std::size_t working = 0;
    std::size_t stations = 0;
    std::size_t stationsWithoutWorking = 0;
    std::size_t stationsOnAlternative = 0;  // first address dead, a later one working
};

[[nodiscard]] ReportTotals CountResults(const std::vector<StationAddresses>& stations,
                                        const StationResults& results);
[[nodiscard]] std::string DescribeTotals(const ReportTotals& totals);

}  // namespace korvale
