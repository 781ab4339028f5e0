// The password check over 100,000 accounts: the check alone over a realistic mix (unique random
// passwords, passphrases, reused and common weak ones, a few empty), over 100,000 distinct
// random passwords (the worst case: every one must be estimated), and the whole way from the
// menu: reading the user's accounts through the data module, checking them in the window and
// showing its table. The goal for the whole way is under 2 s on the project's machine.
// The CPU column is the whole process's, every thread's: the check spreads over the cores, so
// on a busy machine it tells more than the wall time.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "dal/connection.h"
#include "dal/query.h"
#include "data/uDataModule.h"
#include "forms/uPwdHealth.h"
#include "security/passwordgenerator.h"
#include "security/passwordhealth.h"

namespace {

constexpr int kAccounts = 100000;

// Passwords as a real list holds them, the same on every run (fixed seed).
QStringList mixedPasswords(int count) {
    QRandomGenerator seeded(17);
    const security::PasswordGenerator generator(
        [&seeded](quint32 bound) { return seeded.bounded(bound); });
    const security::WordList words = security::WordList::load(security::WordList::defaultPath());
    const QStringList common = {"123456",   "password", "qwerty",  "111111", "abc123",
                                "iloveyou", "admin",    "welcome", "monkey", "dragon"};
    QStringList personal;
    for (int i = 0; i < 2000; ++i)
        personal.append(QStringLiteral("Name%1!%2").arg(i).arg(1970 + i % 50));
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int kind = int(seeded.bounded(100u));
        if (kind < 60)
            out.append(generator.characters({int(10 + seeded.bounded(7u))}));
        else if (kind < 70)
            out.append(generator.passphrase({4, QStringLiteral("-"), false}, words));
        else if (kind < 85)
            out.append(personal.at(int(seeded.bounded(quint32(personal.size())))));
        else if (kind < 95)
            out.append(common.at(int(seeded.bounded(quint32(common.size())))));
        else
            out.append(QString());
    }
    return out;
}

QStringList distinctPasswords(int count) {
    QRandomGenerator seeded(23);
    const security::PasswordGenerator generator(
        [&seeded](quint32 bound) { return seeded.bounded(bound); });
    QStringList out;
    for (int i = 0; i < count; ++i) out.append(generator.characters({int(12 + i % 5)}));
    return out;
}

QVector<security::HealthEntry> entriesFor(const QStringList& passwords) {
    QVector<security::HealthEntry> entries;
    entries.reserve(passwords.size());
    for (int i = 0; i < passwords.size(); ++i) {
        security::HealthEntry e;
        e.id = i + 1;
        e.name = QStringLiteral("site %1").arg(i);
        e.user = QStringLiteral("user%1").arg(i);
        e.password = passwords.at(i);
        entries.append(e);
    }
    return entries;
}

void report(benchmark::State& state, const security::HealthReport& r) {
    state.counters["accounts"] = r.checked;
    state.counters["weak"] = r.weak;
    state.counters["reused"] = r.reused;
    state.counters["empty"] = r.empty;
}

void BM_CheckMixed(benchmark::State& state) {
    const auto entries = entriesFor(mixedPasswords(kAccounts));
    security::HealthReport r;
    for (auto _ : state) r = security::PasswordHealth::check(entries);
    report(state, r);
}
BENCHMARK(BM_CheckMixed)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_CheckAllDistinct(benchmark::State& state) {
    const auto entries = entriesFor(distinctPasswords(kAccounts));
    security::HealthReport r;
    for (auto _ : state) r = security::PasswordHealth::check(entries);
    report(state, r);
}
BENCHMARK(BM_CheckAllDistinct)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A database of 100,000 accounts of the logged-in user with the mixed passwords.
struct Fixture {
    QTemporaryDir dir;
    TDM dm;

    Fixture() {
        dm.OpenDatabase(dir.filePath("data.db"));
        if (!dm.Login(QStringLiteral("管理员"), QStringLiteral("357159"), 1)) std::abort();
        const QStringList categories = dm.GetCategoryList();
        const QStringList passwords = mixedPasswords(kAccounts);
        dal::Transaction tx(*dm.conn);
        for (int i = 0; i < kAccounts; ++i)
            dm.conn->execute(
                "insert into acctinfo(userid, accttype, acctname, acctuser, acctpwd, recno) "
                "values(?, ?, ?, ?, ?, ?)",
                {dm.UserID, categories.at(i % categories.size()), QStringLiteral("site %1").arg(i),
                 QStringLiteral("user%1").arg(i), passwords.at(i), i + 1});
        tx.commit();
        dm.QueryAccounts(categories.first(), QString());  // a list is shown, as on the page
    }
};

void BM_FromMenuToTable(benchmark::State& state) {
    static Fixture fixture;
    TPwdHealthForm form;
    form.show();
    for (auto _ : state) {
        // The event loop waits as the program's does (a loop that polls would take a core
        // from the check); the window's own timer notices the end and fills the table.
        QEventLoop loop;
        QObject::connect(&form, &TPwdHealthForm::finished, &loop, &QEventLoop::quit);
        form.start(fixture.dm.AccountsForCheck());
        if (form.isRunning()) loop.exec();
        QApplication::processEvents();
    }
    report(state, form.report());
}
BENCHMARK(BM_FromMenuToTable)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_ReadAccountsForCheck(benchmark::State& state) {
    static Fixture fixture;
    int n = 0;
    for (auto _ : state) n = int(fixture.dm.AccountsForCheck().size());
    state.counters["accounts"] = n;
}
BENCHMARK(BM_ReadAccountsForCheck)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
