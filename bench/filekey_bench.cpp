// The cost of opening a data file with a passphrase: the Argon2id derivation of its key, which
// runs once per start (and once per try), against the built-in key's open.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "dal/connection.h"
#include "data/dbkey.h"
#include "data/filekey.h"

static void BM_PassphraseKey(benchmark::State& state) {
    const QByteArray salt = filekey::NewSalt();
    for (auto _ : state)
        benchmark::DoNotOptimize(filekey::PassphraseKey(QStringLiteral("correct horse"), salt));
}
BENCHMARK(BM_PassphraseKey)->Unit(benchmark::kMillisecond)->Iterations(10);

// Opening the same file with the built-in key (the engine's own derivation) and with a
// passphrase key derived first, as the program does at start.
static void BM_OpenFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.db"));
    const bool passphrase = state.range(0) != 0;
    const QByteArray salt = filekey::NewSalt();
    const QByteArray key =
        passphrase ? filekey::PassphraseKey(QStringLiteral("x"), salt) : DatabaseKey();
    dal::Connection::createDatabase(path, key);
    for (auto _ : state) {
        dal::Connection conn;
        conn.open(path, passphrase ? filekey::PassphraseKey(QStringLiteral("x"), salt) : key);
    }
    state.SetLabel(passphrase ? "passphrase (Argon2id + raw key)" : "built-in key");
}
BENCHMARK(BM_OpenFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
