// The account grid over many rows: first paint, a full scroll, and a reset of its query's
// display. Rows: 1,000 and 100,000, to show that none of them grows with the row count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "controls/dbgrideh.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "dal/querymodel.h"

namespace {

// Largest row count: the table is filled with this many rows once, and each benchmark's Arg picks
// how many of them its query reads.
constexpr int kMaxRows = 100000;
// Every grid gets these columns; id and recno are the table's only columns left out, so they are
// never shown.
const QStringList kColumns = {"accttype", "acctname", "acctuser", "acctpwd", "accturl", "note"};

// One encrypted file with kMaxRows accounts, opened once for every benchmark.
class Accounts {
public:
    // Function-local static, so the file is built and filled on first use, inside the first
    // benchmark's setup and outside any timed loop, then shared by every later benchmark in the
    // process.
    static Accounts& instance() {
        static Accounts accounts;
        return accounts;
    }

    // A query on the first `rows` accounts, read once and kept.
    dal::QueryModel* model(int rows) {
        // operator[] default-constructs an empty pair for a new row count, so a null model marks a
        // query not yet opened; later calls with the same count return the same model.
        auto& entry = models_[rows];
        if (!entry.second) {
            // The query lives in the pair beside the model because the model is given its raw
            // pointer; both stay in models_ until the process ends.
            entry.first = std::make_unique<dal::Query>(&conn_);
            // `rows` is bound as the only parameter, so e.g. 1000 selects ids up to 1000 from the
            // same filled table.
            entry.first->setSql(QStringLiteral("select * from acctinfo where id <= ? order by id"),
                                {rows});
            entry.first->setLockType(dal::LockType::BatchOptimistic);
            // Opening here keeps reading the rows out of every timed iteration.
            entry.first->open();
            entry.second = std::make_unique<dal::QueryModel>(entry.first.get());
        }
        return entry.second.get();
    }

private:
    Accounts() {
        const QString path = dir_.filePath(QStringLiteral("bench.db"));
        const QByteArray key("bench-key");
        dal::Connection::createDatabase(path, key);
        conn_.open(path, key);
        conn_.execute(QStringLiteral(
            "CREATE TABLE acctinfo (id COUNTER PRIMARY KEY, accttype varchar(50), "
            "acctname varchar(50), acctuser varchar(50), acctpwd varchar(50), accturl memo, "
            "note memo, recno int)"));
        // A recursive CTE counts x from 1 up to kMaxRows and inserts one row per x in a single
        // statement, so 100,000 rows go in without a client loop; name, user, url and note differ
        // per x.
        conn_.execute(
            QStringLiteral("INSERT INTO acctinfo (accttype, acctname, acctuser, acctpwd, accturl, "
                           "note) WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                           "WHERE x < ?) SELECT 'type', 'name' || x, 'user' || x, 'pwd', "
                           "'http://host/' || x, 'a longer note for row ' || x FROM n"),
            {kMaxRows});
    }

    // Members are destroyed in reverse order, so the directory outlives the connection that uses
    // the file in it.
    QTemporaryDir dir_;
    dal::Connection conn_;
    // Declared last, so queries and models are destroyed before conn_.
    std::map<int, std::pair<std::unique_ptr<dal::Query>, std::unique_ptr<dal::QueryModel>>> models_;
};

// A fresh grid on the shared model; the fixed size fixes how many rows fit on one page for every
// row count.
std::unique_ptr<controls::DBGridEh> makeGrid(dal::QueryModel* model) {
    auto grid = std::make_unique<controls::DBGridEh>();
    grid->setColumns(kColumns);
    grid->setDataSource(model);
    grid->resize(860, 460);
    return grid;
}

// Each iteration builds, binds and fully paints a new grid; the model is fetched before the loop
// so its query is not timed.
void BM_GridFirstPaint(benchmark::State& state) {
    dal::QueryModel* model = Accounts::instance().model(int(state.range(0)));
    for (auto _ : state) {
        auto grid = makeGrid(model);
        QPixmap picture = grid->grab();
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_GridFirstPaint)->Arg(1000)->Arg(kMaxRows)->Unit(benchmark::kMillisecond);

// Shown and given one event pass before the loop so the scroll range is set; each iteration
// rewinds to the top and steps a page at a time to the end, rendering each page.
void BM_GridFullScroll(benchmark::State& state) {
    dal::QueryModel* model = Accounts::instance().model(int(state.range(0)));
    auto grid = makeGrid(model);
    grid->show();
    QApplication::processEvents();
    // Painting into an image paints whether or not the offscreen window counts as exposed.
    QImage canvas(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = grid->verticalScrollBar();
    qint64 pages = 0;
    for (auto _ : state) {
        bar->setValue(0);
        // setValue clamps to the maximum, so the last step may be shorter and the loop still ends.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            grid->viewport()->render(&canvas);
            ++pages;
        }
    }
    // pages sums over all iterations, so dividing by the iteration count gives pages per full
    // scroll.
    state.SetItemsProcessed(pages);
    state.counters["pages"] = double(pages) / double(state.iterations());
}
BENCHMARK(BM_GridFullScroll)->Arg(1000)->Arg(kMaxRows)->Unit(benchmark::kMillisecond);

// A reset of the query's display (as after reopening or a batch of appends) and a repaint.
void BM_GridResetAndPaint(benchmark::State& state) {
    dal::QueryModel* model = Accounts::instance().model(int(state.range(0)));
    auto grid = makeGrid(model);
    grid->show();
    QApplication::processEvents();
    // Sized to the whole grid, not the viewport, because the whole grid is rendered below.
    QImage canvas(grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Disabling then enabling controls is the reset under test; the render afterwards repaints
        // it.
        model->query()->disableControls();
        model->query()->enableControls();
        grid->render(&canvas);
    }
}
BENCHMARK(BM_GridResetAndPaint)->Arg(1000)->Arg(kMaxRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform, so the benchmarks run without a display; it
    // must be set before QApplication picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Exits with 1 when arguments remain that Initialize did not consume.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
