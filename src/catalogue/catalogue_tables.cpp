#include "catalogue_tables.h"

#include <string>

#include "catalogue_files.h"
#include "data_files.h"
#include "favourites_join.h"
#include "log.h"
#include "session.h"
#include "station_history.h"

namespace korvale {

CatalogueTables::CatalogueTables(Session& session, CatalogueMessages& messages)
    : ADOTable0(std::string(kRecommendListFile)),
      ADOTable1(std::string(kTypeListFile)),
      ADOTable2(std::string(kAreaListFile)),
      ADOTable3(std::string(kChannelListFile)),
      ADOTable4(std::string(kFavouritesFile)),
      ADOQuery1(),
      ADOQuery2(),
      session_(session),
      messages_(messages) {}

std::filesystem::path CatalogueTables::Folder() const {
    return session_.DataDir;
}

void CatalogueTables::CloseAll() {
    ADOQuery2.Close();
    ADOQuery1.Close();
    ADOTable4.Close();
    ADOTable3.Close();
    ADOTable2.Close();
    ADOTable1.Close();
    ADOTable0.Close();
}

Status CatalogueTables::ReopenTables() {
    if (session_.ChannelListReady.load() != 1) {
        LogWarning("Station lists not reopened: the station list failed to download");
        messages_.ShowMessageAt(kMessageDx, kMessageDy, kServerFailedMessage);
        return {};
    }
    CloseAll();

    const auto folder = Folder();
    std::string failures;
    failedFiles_.clear();
    auto open = [&](CatalogueTable& table) {
        const Status status = table.Open(folder);
        if (status.ok())
            return;
        failedFiles_.push_back((folder / table.FileName()).string());
        if (!failures.empty())
            failures += '\n';
        failures += status.message();
    };
    if (session_.RecommendListReady.load() == 1)
        open(ADOTable0);
    if (session_.AreaListReady.load() == 1)
        open(ADOTable1);
    open(ADOTable2);
    open(ADOTable3);
    open(ADOTable4);

    // The join stands on the snapshots just taken of the same two files. When
    // it cannot be made (a file missing, a column missing) it stays closed and
    // the listener is told nothing: the favourites list then simply shows no
    // row, which is all the listener needs to see of it; the log keeps why.
    if (ADOTable3.IsOpen() && ADOTable4.IsOpen()) {
        auto joined = JoinFavourites(ADOTable4.Data(), ADOTable3.Data());
        const Status opened =
            joined ? ADOQuery1.OpenData(std::move(joined).value()) : joined.status();
        if (!opened)
            LogWarning("Favourites list left empty: " + opened.message());
    }

    ReopenHistory();

    if (!failures.empty())
        return Status::Error(std::move(failures));
    return {};
}

void CatalogueTables::ReopenHistory() {
    ADOQuery2.Close();
    if (!ADOTable3.IsOpen())
        return;
    // As with the favourites: an unreadable history is an empty list, logged.
    const auto history = LoadStationHistory(FileIn(session_.DataDir, kStationHistoryFile));
    auto joined = JoinStationHistory(history, ADOTable3.Data());
    const Status opened = joined ? ADOQuery2.OpenData(std::move(joined).value()) : joined.status();
    if (!opened)
        LogWarning("Recent stations left empty: " + opened.message());
}

}  // namespace korvale
