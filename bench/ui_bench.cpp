// Measures the window's lists on the synthetic 100,000-station catalogue, on
// the offscreen platform: from a click on "所有电台" and from a search to the
// station grid having painted, and the paint of a scrolled page.
// Targets: each under 50 ms; scrolling never stalls.

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "main_window.h"
#include "session.h"
#include "synthetic_catalogue.h"

namespace korvale::bench {
namespace {

constexpr std::size_t kRows = 100000;

// One window over the large catalogue for every benchmark.
struct Window {
    SyntheticDataFolder folder{kRows, 1000};
    Session session;
    std::unique_ptr<TForm1> form;
    // The widgets the benchmarks drive, looked up once by their names.
    QTreeWidget* tree = nullptr;
    QTableView* stations = nullptr;
    QLineEdit* searchBox = nullptr;
    QToolButton* searchButton = nullptr;

    Window() {
        session.DataDir = folder.Slashed();
        session.AppDir = std::string(KORVALE_SOURCE_DIR) + "/resources/skin/app/";
        MainWindowParts parts;
        parts.session = &session;
        parts.showMessage = [](QWidget*, std::optional<QPoint>, const QString&) {};
        form = std::make_unique<TForm1>(std::move(parts));
        form->show();
        tree = form->findChild<QTreeWidget*>(QStringLiteral("RzTreeView1"));
        stations = form->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
        searchBox = form->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        searchButton = form->findChild<QToolButton*>(QStringLiteral("RzShapeButton6"));
        QCoreApplication::processEvents();
    }
};

// Made at first use and closed before the application ends.
std::unique_ptr<Window> theWindow;

Window& TheWindow() {
    if (!theWindow)
        theWindow = std::make_unique<Window>();
    return *theWindow;
}

void ClickNode(Window& window, const char* caption) {
    QTreeWidget* tree = window.tree;
    const auto found =
        tree->findItems(QString::fromUtf8(caption), Qt::MatchExactly | Qt::MatchRecursive);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found.front()).center());
}

// Paints the station grid now, as the screen would show it.
void PaintStationGrid(Window& window) {
    window.stations->viewport()->repaint();
}

void Settle() {
    QCoreApplication::processEvents();
}

void BM_AllStationsClickUntilPainted(benchmark::State& state) {
    Window& window = TheWindow();
    for (auto _ : state) {
        state.PauseTiming();
        // From a search result, so that the click also switches the filter off.
        window.searchBox->setText(QString::fromUtf8("交通"));
        QTest::mouseClick(window.searchButton, Qt::LeftButton);
        Settle();
        state.ResumeTiming();

        ClickNode(window, "所有电台");
        PaintStationGrid(window);

        state.PauseTiming();
        if (window.stations->model()->rowCount() != static_cast<int>(kRows))
            state.SkipWithError("the click did not show all stations");
        Settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(window.stations->model()->rowCount());
}
BENCHMARK(BM_AllStationsClickUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

void Search(benchmark::State& state, const char* keyword) {
    Window& window = TheWindow();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClickNode(window, "推荐电台");
        window.searchBox->setText(QString::fromUtf8(keyword));
        Settle();
        state.ResumeTiming();

        QTest::mouseClick(window.searchButton, Qt::LeftButton);
        PaintStationGrid(window);

        state.PauseTiming();
        rows = window.stations->model()->rowCount();
        Settle();
        state.ResumeTiming();
    }
    state.counters["matches"] = rows;
}
void BM_SearchManyMatchesUntilPainted(benchmark::State& state) {
    Search(state, "交通");
}
void BM_SearchNoMatchUntilPainted(benchmark::State& state) {
    Search(state, "没有这个台");
}
void BM_SearchLettersUntilPainted(benchmark::State& state) {
    Search(state, "fm10");
}
BENCHMARK(BM_SearchManyMatchesUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchNoMatchUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchLettersUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// One page down the list of all stations, painted; wraps to the top at the end.
void BM_ScrollPageAndPaint(benchmark::State& state) {
    Window& window = TheWindow();
    ClickNode(window, "所有电台");
    Settle();
    QScrollBar* bar = window.stations->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        PaintStationGrid(window);
    }
    state.counters["max_scroll"] = bar->maximum();
}
BENCHMARK(BM_ScrollPageAndPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Jumps between the two ends of the list, painted: no row is read up front.
void BM_JumpToTheEndAndPaint(benchmark::State& state) {
    Window& window = TheWindow();
    ClickNode(window, "所有电台");
    Settle();
    QScrollBar* bar = window.stations->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() == bar->maximum() ? 0 : bar->maximum());
        PaintStationGrid(window);
    }
}
BENCHMARK(BM_JumpToTheEndAndPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace korvale::bench

int main(int argc, char** argv) {
    // No display is needed: the window paints offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    korvale::bench::theWindow.reset();
    return 0;
}
