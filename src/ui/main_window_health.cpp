// Station health in the window: the stations that could not be reached are
// dimmed in every list, and previous and next pass over recent failures.
#include <chrono>
#include <string>

#include <QTableView>

#include "health_store.h"
#include "main_window.h"
#include "queued_calls.h"
#include "table_model.h"

namespace korvale {
namespace {

// Long enough to step over a station that just failed, short enough that a
// server that was down for a while gets its chance again.
constexpr std::chrono::minutes kSkipAfterFailure{10};

}  // namespace

void TForm1::WatchStationHealth() {
    if (!parts_.health)
        return;
    healthCalls_ = std::make_shared<CallQueue>();
    healthCalls_->Attach(this);
    // The monitor records outcomes on its own thread: the lists repaint on this one.
    parts_.health->SetOnChange([calls = healthCalls_] {
        calls->Queue([](QObject& window) { static_cast<TForm1&>(window).StationHealthChanged(); });
    });
    MarkUnreachableStations(*grid1Model_);
    MarkUnreachableStations(*grid2Model_);
}

void TForm1::StopWatchingStationHealth() {
    if (!parts_.health)
        return;
    parts_.health->SetOnChange({});
    healthCalls_->Detach();
}

void TForm1::MarkUnreachableStations(TableModel& model) {
    if (!parts_.health)
        return;
    model.SetUnreachableTest([health = parts_.health](std::string_view stationId) {
        return health->LastAttemptFailed(std::string(stationId));
    });
}

void TForm1::StationHealthChanged() {
    for (TableModel* model : {grid1Model_, grid2Model_, tempModel_})
        if (model)
            model->UnreachableChanged();
}

bool TForm1::FailedRecently(std::string_view stationId) const {
    if (!parts_.health)
        return false;
    const auto now =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    return parts_.health->FailedWithin(std::string(stationId), now, kSkipAfterFailure);
}

}  // namespace korvale
