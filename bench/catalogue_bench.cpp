// Measures the catalogue tables on a synthetic all-stations list of 100,000
// rows (about 10 MB of GBK). Targets: open <= 150 ms, a "name like" filter
// <= 10 ms, the join of 1,000 favourites <= 5 ms, an opened table <= 3x the
// file's size (the "memory_ratio" counter).

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "catalogue_files.h"
#include "catalogue_table.h"
#include "catalogue_tables.h"
#include "favourites_join.h"
#include "gbk_text.h"
#include "list_data.h"
#include "session.h"
#include "synthetic_catalogue.h"

namespace korvale::bench {
namespace {

// Built on first call and kept for the whole run, so the 100,000-row folder is generated and
// written once and shared by every benchmark; the static owner removes the folder at program exit.
const SyntheticDataFolder& Folder() {
    static const auto folder = std::make_unique<SyntheticDataFolder>(100000, 1000);
    return *folder;
}

// Each iteration decodes the whole GBK list again; the byte count reported below is the GBK input
// size, so throughput is measured against the encoded file.
void BM_DecodeGbkList(benchmark::State& state) {
    const std::string gbk = SyntheticChannelListGbk(100000);
    for (auto _ : state) {
        std::string utf8 = GbkToUtf8(gbk);
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gbk.size()));
}
BENCHMARK(BM_DecodeGbkList)->Unit(benchmark::kMillisecond);

// One table is opened again on each iteration, so this times a reopen of an already used table;
// the counters read its state after the last open.
void BM_OpenChannelTable(benchmark::State& state) {
    const auto& folder = Folder();
    CatalogueTable table{std::string(kChannelListFile)};
    for (auto _ : state) {
        if (!table.Open(folder.Path()).ok())
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(table.RowCount());
    }
    const double fileBytes = static_cast<double>(folder.ChannelListBytes());
    state.counters["rows"] = static_cast<double>(table.RowCount());
    state.counters["file_bytes"] = fileBytes;
    state.counters["table_bytes"] = static_cast<double>(table.MemoryBytes());
    // A 10 MB file held in 25 MB of table memory gives 2.5 here, inside the target of 3.
    state.counters["memory_ratio"] = static_cast<double>(table.MemoryBytes()) / fileBytes;
}
BENCHMARK(BM_OpenChannelTable)->Unit(benchmark::kMillisecond);

// The open happens before the timed loop, so each iteration times only setting the filter on the
// already opened table; "matches" is the row count left by the last filter.
void NameFilter(benchmark::State& state, const char* expression) {
    CatalogueTable table{std::string(kChannelListFile)};
    if (!table.Open(Folder().Path()).ok())
        state.SkipWithError("open failed");
    for (auto _ : state) {
        if (!table.SetFilter(expression).ok())
            state.SkipWithError("filter failed");
        benchmark::DoNotOptimize(table.RowCount());
    }
    state.counters["matches"] = static_cast<double>(table.RowCount());
    state.counters["memory_ratio"] =
        static_cast<double>(table.MemoryBytes()) / static_cast<double>(Folder().ChannelListBytes());
}
void BM_NameLikeChinese(benchmark::State& state) {
    NameFilter(state, "name like '%交通%'");
}
void BM_NameLikeLetters(benchmark::State& state) {
    NameFilter(state, "name like '%fm10%'");
}
void BM_NameLikeNoMatch(benchmark::State& state) {
    NameFilter(state, "name like '%没有这个%'");
}
// Area ids in the synthetic list are the position in its place table plus one, and dyn_area is
// 2000 plus that id, so 2005 selects the stations of the fifth place.
void BM_DynAreaEquals(benchmark::State& state) {
    NameFilter(state, "dyn_area='2005'");
}
BENCHMARK(BM_NameLikeChinese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameLikeLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameLikeNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynAreaEquals)->Unit(benchmark::kMillisecond);

// Both lists are loaded once outside the loop; each iteration times the join together with handing
// its result to the query table by move.
void BM_FavouritesJoin1000(benchmark::State& state) {
    auto stations = ListData::Load(Folder().Path() / kChannelListFile);
    auto favourites = ListData::Load(Folder().Path() / kFavouritesFile);
    if (!stations || !favourites)
        state.SkipWithError("load failed");
    CatalogueTable query;
    for (auto _ : state) {
        auto joined = JoinFavourites(*favourites, *stations);
        if (!joined || !query.OpenData(std::move(joined).value()).ok()) {
            state.SkipWithError("join failed");
        }
        benchmark::DoNotOptimize(query.RowCount());
    }
    state.counters["favourites"] = static_cast<double>(favourites->RowCount() - 1);
    state.counters["rows"] = static_cast<double>(query.RowCount());
}
BENCHMARK(BM_FavouritesJoin1000)->Unit(benchmark::kMillisecond);

// Discards every message so that reopening the tables shows nothing and costs nothing beyond the
// work itself.
class NoMessages final : public CatalogueMessages {
  public:
    void ShowMessageAt(int, int, std::string) override {}
};

// The whole reopening: five tables and the join, as the window runs it.
void BM_ReopenTables(benchmark::State& state) {
    Session session;
    // The folder with a trailing separator, the form the session expects for its data folder.
    session.DataDir = Folder().Slashed();
    session.ChannelListReady = 1;
    session.AreaListReady = 1;
    session.RecommendListReady = 1;
    NoMessages messages;
    // Built once over the session; only ReopenTables is timed, each iteration opening all five
    // tables and the join again.
    CatalogueTables tables(session, messages);
    for (auto _ : state) {
        if (!tables.ReopenTables().ok())
            state.SkipWithError("reopen failed");
        benchmark::DoNotOptimize(tables.ADOQuery1.RowCount());
    }
}
BENCHMARK(BM_ReopenTables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale::bench
