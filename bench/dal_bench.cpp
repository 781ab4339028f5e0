// The data-access layer against the same work written straight on the SQLCipher C API:
// reading 100,000 account rows, and changing one column of every row in one transaction.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <vector>

#include "dal/connection.h"
#include "dal/query.h"

namespace {

constexpr int kRows = 100000;

QByteArray key() {
    return QByteArray::fromHex("a9e195e8b1d0fbc9a58452131bf0c0f3e7f3d1c3a9e5e2");
}

// One encrypted file with an acctinfo table of kRows rows, made once and only read; a benchmark
// that writes works on a copy of its own, so that none depends on which ran before it.
class Fixture {
public:
    static Fixture& instance() {
        static Fixture f;
        return f;
    }
    QString path() const { return dir_.filePath(QStringLiteral("bench.db")); }
    QString copy() {
        const QString name = dir_.filePath(QStringLiteral("copy%1.db").arg(++copies_));
        if (!QFile::copy(path(), name)) std::abort();
        return name;
    }

private:
    Fixture() {
        dal::Connection::createDatabase(path(), key());
        dal::Connection conn;
        conn.open(path(), key());
        conn.execute(QStringLiteral(
            "CREATE TABLE `acctinfo` (\r\n"
            "   id COUNTER CONSTRAINT PK_acctinfoLevel26 PRIMARY KEY,\r\n"
            "   `userid` varchar(50) DEFAULT NULL,\r\n   `accttype` varchar(50) DEFAULT NULL,\r\n"
            "   `acctname` varchar(50) DEFAULT NULL,\r\n   `acctuser` varchar(50) DEFAULT NULL,\r\n"
            "   `acctpwd` varchar(50) DEFAULT NULL,\r\n   `accturl` memo DEFAULT NULL,\r\n"
            "   `note` memo DEFAULT NULL,\r\n   `recno` int DEFAULT NULL,\r\n"
            "   `createdate` datetime DEFAULT now()\r\n);"));
        dal::Transaction tx(conn);
        for (int i = 0; i < kRows; ++i) {
            conn.execute(
                QStringLiteral("insert into acctinfo(userid,accttype,acctname,acctuser,"
                               "acctpwd,accturl,note,recno) values(?,?,?,?,?,?,?,?)"),
                {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QStringLiteral("邮件论坛"),
                 QStringLiteral("帐户 %1").arg(i), QStringLiteral("user%1@example.com").arg(i),
                 QStringLiteral("pw%1").arg(i),
                 QStringLiteral("https://example.com/login/%1").arg(i),
                 QStringLiteral("备注 %1").arg(i), i + 1});
        }
        tx.commit();
    }
    QTemporaryDir dir_;
    int copies_ = 0;
};

struct RawDb {
    sqlite3* db = nullptr;
    explicit RawDb(const QString& path = Fixture::instance().path()) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray k = key();
        sqlite3_key(db, k.constData(), k.size());
        sqlite3_exec(db, "PRAGMA temp_store=MEMORY; PRAGMA synchronous=FULL;", nullptr, nullptr,
                     nullptr);
    }
    ~RawDb() { sqlite3_close_v2(db); }
};

QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(st, i)));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                  sqlite3_column_bytes(st, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st, i));
        default:
            return {};
    }
}

void BM_QueryOpen(benchmark::State& state) {
    dal::Connection conn;
    conn.open(Fixture::instance().path(), key());
    for (auto _ : state) {
        dal::Query q(&conn);
        q.setLockType(dal::LockType::BatchOptimistic);
        q.setSql(QStringLiteral("select * from acctinfo order by recno"));
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryOpen)->Unit(benchmark::kMillisecond);

// The same rows read with one prepared statement into a vector, a QVariant per cell.
void BM_RawSelect(benchmark::State& state) {
    RawDb raw;
    for (auto _ : state) {
        std::vector<std::vector<QVariant>> rows;
        rows.reserve(1024);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw.db, "select * from acctinfo order by recno", -1, &st, nullptr);
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> row;
            row.reserve(size_t(columns));
            for (int i = 0; i < columns; ++i) row.push_back(columnValue(st, i));
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawSelect)->Unit(benchmark::kMillisecond);

// Change every row's password in the cache, then write the batch (timed together).
void BM_QueryUpdateBatch(benchmark::State& state) {
    dal::Connection conn;
    conn.open(Fixture::instance().copy(), key());
    int round = 0;  // a new value on every run, so that every row really changes
    for (auto _ : state) {
        state.PauseTiming();
        dal::Query q(&conn);
        q.setLockType(dal::LockType::BatchOptimistic);
        q.setSql(QStringLiteral("select * from acctinfo"));
        q.open();
        const int pwd = q.fieldIndex(QStringLiteral("acctpwd"));
        const QString suffix = QStringLiteral("-%1").arg(++round);
        state.ResumeTiming();
        q.disableControls();
        for (q.first(); !q.eof(); q.next()) {
            q.setValue(pwd, QStringLiteral("pw%1").arg(q.currentRow()) + suffix);
            q.post();
        }
        q.updateBatch();
        q.enableControls();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryUpdateBatch)->Unit(benchmark::kMillisecond);

// The same change as one transaction of prepared updates by key.
void BM_RawUpdate(benchmark::State& state) {
    RawDb raw(Fixture::instance().copy());
    int round = 0;  // a new value on every run, so that every row really changes
    for (auto _ : state) {
        const QString suffix = QStringLiteral("-raw%1").arg(++round);
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw.db, "update acctinfo set acctpwd=? where id=?", -1, &st, nullptr);
        for (int id = 1; id <= kRows; ++id) {
            const QByteArray text = (QStringLiteral("pw%1").arg(id - 1) + suffix).toUtf8();
            sqlite3_bind_text(st, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, id);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
