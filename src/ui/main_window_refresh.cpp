// Lists that the start-up synchronisation rewrote come into use without a
// restart: the tables reopen at the first tick of the update timer when no
// drill, search or favourites change is under way, and the alternative
// addresses are read again.
#include <array>
#include <string>
#include <vector>

#include <QTimer>

#include "alt_address_book.h"
#include "alt_addresses.h"
#include "catalogue_tables.h"
#include "data_files.h"
#include "log.h"
#include "main_window.h"
#include "session.h"

namespace korvale {
namespace {

// The row each table stands on, by its id, so that the listener's selection
// survives a reopening.
struct KeptRow {
    CatalogueTable* table;
    std::size_t idColumn;
    std::string id;
};

std::vector<KeptRow> KeepCurrentRows(CatalogueTables& t) {
    std::vector<KeptRow> kept;
    for (CatalogueTable* table : std::array{&t.ADOTable0, &t.ADOTable1, &t.ADOTable2, &t.ADOTable3,
                                            &t.ADOTable4, &t.ADOQuery1, &t.ADOQuery2}) {
        const std::size_t idColumn = table->ColumnIndex("id").value_or(0);
        if (!table->CurrentIndex())
            continue;
        if (auto id = table->FieldByPos(idColumn); id.ok())
            kept.push_back({table, idColumn, std::move(*id)});
    }
    return kept;
}

// A row that is gone leaves the table on its first row, as a reopening does.
void PutBackCurrentRows(const std::vector<KeptRow>& kept) {
    for (const auto& row : kept) {
        if (!row.table->FindFirst(row.idColumn, row.id))
            row.table->First();
    }
}

}  // namespace

void TForm1::ConnectListRefresh() {
    connect(Timer2, &QTimer::timeout, this, [this] { TakeRefreshedLists(); });
}

void TForm1::LoadAlternativeAddresses() {
    const std::string file = FileIn(session().DataDir, kAltListFile);
    auto loaded = LoadAltList(file);
    // Without the list every station still has its own address.
    if (!loaded) {
        LogWarning("Alternative addresses not read: " + loaded.message());
        alternatives_->Replace({});
        return;
    }
    if (!loaded->notes.Clean())
        LogWarning(std::string(kAltListFile) + ": " + loaded->notes.Describe());
    alternatives_->Replace(std::move(loaded->addresses));
}

std::vector<std::string> TForm1::StationAddresses(const std::string& stationId,
                                                  const std::string& listUrl) const {
    return alternatives_->Addresses(stationId, listUrl);
}

void TForm1::TakeRefreshedLists() {
    auto& s = session();
    if (s.ListsRefreshed.load() != 1 || listChanges_.Active() || closeHandled_)
        return;
    s.ListsRefreshed = 0;
    LoadAlternativeAddresses();
    // The reopening would refuse with a message the listener did not ask
    // for; the tables keep the lists they have.
    if (s.ChannelListReady.load() != 1) {
        LogInfo("Refreshed lists not reopened: the station list did not come through");
        return;
    }
    CatalogueTables& t = tables();
    const auto kept = KeepCurrentRows(t);
    const Status reopened = t.ReopenTables();
    PutBackCurrentRows(kept);
    // The play list may name stations that changed: the next start rebuilds it.
    state_.PlaylistDirty = true;
    if (reopened)
        LogInfo("Refreshed lists reopened");
    else
        LogWarning("Refreshed lists reopened with errors: " + reopened.message());
}

}  // namespace korvale
