// Import of 10,000 accounts from a KeePassXC CSV file: reading the file, the preview against the
// stored accounts (500 of them, so duplicates are looked up), and the whole way into the file.
// The goal for the whole way is under 2 s. Also the preview window filled with the 10,000 rows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "dal/connection.h"
#include "data/acctexport.h"
#include "data/acctformat.h"
#include "data/acctimport.h"
#include "data/csvfile.h"
#include "data/uDataModule.h"
#include "forms/uImportAcct.h"

namespace {

// With kStored and the i * 20 stride in reset(), stored row i copies CSV row i * 20; the last,
// 499, copies row 9980, so all 500 have a duplicate in the file.
constexpr int kRows = 10000;
constexpr int kStored = 500;

// Header, then kRows rows cycling through four group paths by i % 4 (row 5 gets the second); the
// password holds a quote and comma and the note a newline, so quoting and multi-line fields are
// parsed.
QByteArray makeCsv() {
    QList<QStringList> rows{KeePassXcHeader()};
    const QStringList groups = {"Root/邮件论坛", "Root/银行股票", "Root/工作/内网", "Root"};
    for (int i = 0; i < kRows; ++i)
        rows.append({groups.at(i % groups.size()), QStringLiteral("站点 %1").arg(i),
                     QStringLiteral("user%1@example.com").arg(i), QStringLiteral("p\"w,%1").arg(i),
                     QStringLiteral("https://example.com/%1").arg(i),
                     QStringLiteral("第一行 %1\n第二行").arg(i), QString(), QStringLiteral("0"),
                     QStringLiteral("2024-05-06T07:08:09Z"),
                     QStringLiteral("2024-05-06T07:08:09Z")});
    return WriteCsv(rows);
}

struct Fixture {
    QTemporaryDir dir;
    TDM dm;
    // Built once with the fixture and shared by every benchmark.
    QByteArray csv = makeCsv();

    Fixture() {
        dm.OpenDatabase(dir.filePath("data.db"));
        // Every benchmark needs a logged-in user, so a failed login aborts the whole run.
        if (!dm.Login(QStringLiteral("管理员"), QStringLiteral("357159"), 1)) std::abort();
    }
    // The stored accounts as they were before each import.
    void reset() {
        // Deletes and 500 inserts commit together, giving each import the same starting rows.
        dal::Transaction tx(*dm.conn);
        dm.conn->execute("delete from acctinfo");
        // Removes the group the CSV's nested path adds, so each import creates it again.
        dm.conn->execute("delete from syscfg where groupcode in ('工作/内网')");
        // E.g. i = 3 copies row 60's name, user and url, with recno 4.
        for (int i = 0; i < kStored; ++i)
            dm.conn->execute(
                "insert into acctinfo(userid, accttype, acctname, acctuser, accturl, "
                "recno) values(?, '邮件论坛', ?, ?, ?, ?)",
                {dm.UserID, QStringLiteral("站点 %1").arg(i * 20),
                 QStringLiteral("user%1@example.com").arg(i * 20),
                 QStringLiteral("https://example.com/%1").arg(i * 20), i + 1});
        tx.commit();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Times parsing alone, with no database work.
void BM_ReadCsv(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        CsvTable table;
        CsvReadError error;
        if (!ReadCsv(f.csv, CsvEncoding::Utf8, &table, &error)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond);

void BM_ImportWholeWay(benchmark::State& state) {
    Fixture& f = fixture();
    int written = 0;
    for (auto _ : state) {
        // The reset is kept out of timing; the timed part is reading, the preview against stored
        // accounts, and the commit.
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        TAcctImport import;
        if (!import.readBytes(f.csv, CsvEncoding::Utf8)) state.SkipWithError("read failed");
        import.prepare(f.dm, QStringLiteral("邮件论坛"));
        written = import.commit(f.dm);
    }
    // 500 rows repeat a stored account and stay out.
    state.counters["written"] = written;
    // Checked after the loop, so only the last iteration's count, expected 9,500, is compared.
    if (written != kRows - kStored) state.SkipWithError("unexpected row count");
}
BENCHMARK(BM_ImportWholeWay)->Unit(benchmark::kMillisecond)->Iterations(5);

// Exports whatever accounts the file holds when it runs, which after BM_ImportWholeWay is that
// benchmark's last import.
void BM_Export(benchmark::State& state) {
    Fixture& f = fixture();
    const QString out = f.dir.filePath("out.csv");
    for (auto _ : state) {
        QString error;
        if (TAcctExport::exportFile(f.dm, QStringLiteral("全部"), out, &error) < 0)
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(5);

// The preview window filled with every row, as the accounts page opens it.
void BM_PreviewWindow(benchmark::State& state) {
    Fixture& f = fixture();
    f.reset();
    // The form reads the global DM, so it points at the fixture's module only while this benchmark
    // runs.
    DM = &f.dm;
    for (auto _ : state) {
        TAcctImport import;
        if (!import.readBytes(f.csv, CsvEncoding::Utf8)) state.SkipWithError("read failed");
        // The import is moved in and the form destroyed each iteration, so building and filling
        // the window with every row is what is timed.
        TImportAcctForm form(nullptr, std::move(import), QStringLiteral("bench.csv"),
                             QStringLiteral("邮件论坛"));
        benchmark::DoNotOptimize(form.import().includedCount());
    }
    DM = nullptr;
}
BENCHMARK(BM_PreviewWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
