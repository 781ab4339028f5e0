// Find as you type over 100,000 loaded accounts: the time of one keystroke (the search runs over
// every row and the view is told once), beside a plain loop doing the same matching over the
// same strings held in a vector. The "vs_plain_loop" counter is the ratio of the two in processor
// time; the goal for a keystroke is one frame (16 ms). Both run with ->MeasureProcessCPUTime().

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <array>
#include <ctime>
#include <memory>
#include <vector>

#include "dal/connection.h"
#include "dal/query.h"
#include "dal/querymodel.h"
#include "dal/textfilter.h"

namespace {

constexpr int kAccounts = 100000;
const QStringList kFields = {QStringLiteral("acctname"), QStringLiteral("acctuser"),
                             QStringLiteral("accturl"), QStringLiteral("note")};

// What a user types, one keystroke after another: a growing word, then a second word.
const QStringList kKeystrokes = {
    QStringLiteral("e"),          QStringLiteral("ex"),          QStringLiteral("exa"),
    QStringLiteral("exam"),       QStringLiteral("examp"),       QStringLiteral("exampl"),
    QStringLiteral("example"),    QStringLiteral("example "),    QStringLiteral("example 4"),
    QStringLiteral("example 42"), QStringLiteral("example 421"), QStringLiteral("银行"),
};

QByteArray key() {
    return QByteArray::fromHex("a9e195e8b1d0fbc9a58452131bf0c0f3e7f3d1c3a9e5e2");
}

struct Fixture {
    QTemporaryDir dir;
    dal::Connection conn;
    std::unique_ptr<dal::Query> query;
    std::unique_ptr<dal::QueryModel> model;
    std::vector<std::array<QString, 4>> plain;  // the same texts, for the plain loop

    Fixture() {
        const QString path = dir.filePath("data.db");
        dal::Connection::createDatabase(path, key());
        conn.open(path, key());
        conn.execute(QStringLiteral(
            "create table acctinfo(id integer primary key, userid varchar(50), accttype "
            "varchar(50), acctname varchar(50), acctuser varchar(50), acctpwd varchar(50), "
            "accturl text, note text, recno int, createdate datetime)"));
        const QStringList words = {QStringLiteral("Mail"),  QStringLiteral("Bank"),
                                   QStringLiteral("Forum"), QStringLiteral("银行"),
                                   QStringLiteral("Shop"),  QStringLiteral("Server")};
        dal::Transaction tx(conn);
        for (int i = 0; i < kAccounts; ++i) {
            const QString& w = words[i % words.size()];
            conn.execute(
                "insert into acctinfo(userid, accttype, acctname, acctuser, acctpwd, accturl, "
                "note, recno) values('U', 'T', ?, ?, ?, ?, ?, ?)",
                {QStringLiteral("%1 site %2").arg(w).arg(i),
                 QStringLiteral("user%1@Example.com").arg(i), QStringLiteral("pwd%1").arg(i),
                 QStringLiteral("https://www.%1%2.example.org/login").arg(w.toLower()).arg(i),
                 i % 3 == 0 ? QStringLiteral("opened %1, second card").arg(i) : QString(), i});
        }
        tx.commit();
        query = std::make_unique<dal::Query>(&conn);
        query->setLockType(dal::LockType::BatchOptimistic);
        query->setSql(QStringLiteral("select * from acctinfo order by recno"));
        query->open();
        model = std::make_unique<dal::QueryModel>(query.get());
        for (int row = 0; row < query->recordCount(); ++row) {
            std::array<QString, 4> texts;
            for (int f = 0; f < 4; ++f)
                texts[size_t(f)] = query->value(row, query->fieldIndex(kFields[f])).toString();
            plain.push_back(texts);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Processor time of this process in seconds: on a machine shared with other work the wall clock
// says more about the neighbours than about the search.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The same matching as the search, straight over a vector of strings.
int plainLoop(const std::vector<std::array<QString, 4>>& rows, const QStringList& words) {
    int matches = 0;
    for (const auto& texts : rows) {
        bool all = true;
        for (const QString& word : words) {
            bool found = false;
            for (const QString& t : texts)
                if (t.contains(word, Qt::CaseInsensitive)) {
                    found = true;
                    break;
                }
            if (!found) {
                all = false;
                break;
            }
        }
        if (all) ++matches;
    }
    return matches;
}

double plainSecondsPerKeystroke() {
    static const double seconds = [] {
        const Fixture& f = fixture();
        const double start = cpuSeconds();
        constexpr int kRounds = 3;
        for (int round = 0; round < kRounds; ++round)
            for (const QString& text : kKeystrokes)
                benchmark::DoNotOptimize(plainLoop(f.plain, dal::TextFilter::splitWords(text)));
        return (cpuSeconds() - start) / (kRounds * kKeystrokes.size());
    }();
    return seconds;
}

void BM_SearchKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    dal::TextFilter filter(kFields);
    int next = 0;
    double spent = 0;
    int shown = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        filter.setText(kKeystrokes[next]);
        filter.apply(*f.query);
        shown += f.model->rowCount();
        spent += cpuSeconds() - start;
        next = (next + 1) % kKeystrokes.size();
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = kAccounts;
    state.counters["vs_plain_loop"] = spent / state.iterations() / plainSecondsPerKeystroke();
    filter.setText(QString());
    filter.apply(*f.query);
}
BENCHMARK(BM_SearchKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->MeasureProcessCPUTime();

void BM_PlainLoopKeystroke(benchmark::State& state) {
    const Fixture& f = fixture();
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            plainLoop(f.plain, dal::TextFilter::splitWords(kKeystrokes[next])));
        next = (next + 1) % kKeystrokes.size();
    }
}
BENCHMARK(BM_PlainLoopKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
