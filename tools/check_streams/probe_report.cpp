/*
 * Turns parallel lists of stations and probe results into a tab-separated report, and into totals
 * with a one-line summary. Stations and results are paired by index, and address j of station i by
 * results[i][j]. Wherever one side is shorter, the extra entries are dropped. Every field goes
 * through Field, so no value can add a column or a line.
 */
#include "probe_report.h"

#include <algorithm>
#include <cstdio>

namespace korvale {
namespace {

// A tab or line end inside a field would shift the columns of the report.
std::string Field(std::string text) {
    std::ranges::replace_if(
        text, [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::string Seconds(double seconds) {
    char text[32];
    // Rounds to two decimals, for example 0.456 gives 0.46.
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

}  // namespace

std::string FormatReport(const std::vector<StationAddresses>& stations,
                         const StationResults& results) {
    std::string report = "id\tname\turl\tanswered\thttp_status\tcontent_type\tseconds\terror\n";
    // Both loops stop at the shorter side, so a station with two addresses but only one result
    // gets a single row.
    for (std::size_t i = 0; i < stations.size() && i < results.size(); ++i) {
        const auto& station = stations[i];
        for (std::size_t j = 0; j < station.urls.size() && j < results[i].size(); ++j) {
            const auto& result = results[i][j];
            const std::string fields[] = {
                station.id,
                station.name,
                station.urls[j],
                result.answered ? "yes" : "no",
                result.answered ? std::to_string(result.httpStatus) : "",
                result.contentType,
                result.seconds ? Seconds(*result.seconds) : "",
                result.error,
            };
            for (std::size_t f = 0; f < std::size(fields); ++f)
                report.append(f == 0 ? "" : "\t").append(Field(fields[f]));
            report += '\n';
        }
    }
    return report;
}

ReportTotals CountResults(const std::vector<StationAddresses>& stations,
                          const StationResults& results) {
    ReportTotals totals;
    for (std::size_t i = 0; i < stations.size() && i < results.size(); ++i) {
        const auto& station = results[i];
        ++totals.stations;
        totals.addresses += station.size();
        // The first working address decides the station's category. For [dead, working, dead],
        // working rises by 1 and stationsOnAlternative by 1. With none working,
        // stationsWithoutWorking rises instead.
        const auto first = std::ranges::find_if(station, &ProbeResult::working);
        totals.working +=
            static_cast<std::size_t>(std::ranges::count_if(station, &ProbeResult::working));
        if (first == station.end())
            ++totals.stationsWithoutWorking;
        else if (first != station.begin())
            ++totals.stationsOnAlternative;
    }
    return totals;
}

std::string DescribeTotals(const ReportTotals& totals) {
    return std::to_string(totals.addresses) + " addresses of " + std::to_string(totals.stations) +
           " stations checked: " + std::to_string(totals.working) + " working; " +
           std::to_string(totals.stationsWithoutWorking) + " stations without a working address, " +
           std::to_string(totals.stationsOnAlternative) +
           " whose first address fails but a later one works";
}

}  // namespace korvale
