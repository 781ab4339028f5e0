// The account list of a user with 100,000 accounts: loading the list of all categories, and
// saving it after one row or every row has changed.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/benchdata.h"
#include "controls/modalprompt.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "data/uDataModule.h"

namespace {

constexpr int kAccounts = 100000;
const QString kAll = QStringLiteral("全部");

// The file of accounts, made once and never written: every benchmark logs in on its own copy.
bench::AccountFile& accountFile() {
    static bench::AccountFile file(kAccounts);
    return file;
}

struct Session {
    TDM dm;
    Session() {
        dm.OpenDatabase(accountFile().copy());
        if (!dm.Login(bench::kAdmin, bench::kAdminPassword, 1)) std::abort();
    }
};

void BM_QueryAccountsAll(benchmark::State& state) {
    Session session;
    TDM& dm = session.dm;
    for (auto _ : state) {
        // Includes saving the list being replaced, which is untouched and so writes nothing.
        dm.QueryAccounts(kAll, QString());
        benchmark::DoNotOptimize(dm.qracctinfo->recordCount());
    }
    state.counters["rows"] = dm.qracctinfo->recordCount();
}
BENCHMARK(BM_QueryAccountsAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveAccountsOneRowEdited(benchmark::State& state) {
    Session session;
    TDM& dm = session.dm;
    dm.QueryAccounts(kAll, QString());
    dal::Query* q = dm.qracctinfo;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        q->setCurrentRow((n * 7919) % kAccounts);
        q->setValue(QStringLiteral("acctname"), QStringLiteral("edited %1").arg(n++));
        q->post();
        state.ResumeTiming();
        dm.SaveAccounts();
    }
}
BENCHMARK(BM_SaveAccountsOneRowEdited)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SaveAccountsEveryRowChanged(benchmark::State& state) {
    Session session;
    TDM& dm = session.dm;
    dm.QueryAccounts(kAll, QString());
    dal::Query* q = dm.qracctinfo;
    const int note = q->fieldIndex(QStringLiteral("note"));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        q->disableControls();
        for (int row = 0; row < kAccounts; ++row) {
            q->setCurrentRow(row);
            q->setValue(note, QStringLiteral("round %1 note %2").arg(n).arg(row));
            q->post();
        }
        q->enableControls();
        ++n;
        state.ResumeTiming();
        dm.SaveAccounts();
    }
}
BENCHMARK(BM_SaveAccountsEveryRowChanged)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A warning must never wait for a click in an unattended run.
    controls::setPromptHandler([](const controls::PromptRequest&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
