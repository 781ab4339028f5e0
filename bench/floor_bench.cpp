// Quillbox against the physical floor of each piece of its work, side by side in one run:
// the same reads and writes done straight on the SQLCipher C API, and a bare Qt window
// (floor_window) for the start. Prints one table: Quillbox's figure, the floor, the ratio and
// the goal. Every figure is the best of a few runs, the two sides taking turns, so that a busy
// machine slows both alike. Every measurement that writes works on its own fresh copy of the
// data file.
//
//   floor_bench [--accounts N] [--runs N] [--cpu]
// The start-up rows need an X display (xvfb-run -a floor_bench); without one they are skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "bench/benchdata.h"
#include "controls/modalprompt.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "data/uDataModule.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The data rows' clock: the wall clock, or with --cpu the processor time this process used, which
// a machine busy with other work does not stretch (waits for the disk are left out then, on both
// sides alike).
bool gCpuTime = false;

double nowMs() {
    if (gCpuTime) {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The program's own login, on a fresh copy of the file.
struct Session {
    TDM dm;
    explicit Session(const QString& path) {
        dm.OpenDatabase(path);
        if (!dm.Login(bench::kAdmin, bench::kAdminPassword, 1)) std::abort();
    }
};

// The same file opened straight with the C API, set up as the program sets up its connection.
struct RawDb {
    sqlite3* db = nullptr;
    explicit RawDb(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = DatabaseKey();
        sqlite3_key(db, key.constData(), key.size());
        sqlite3_exec(db,
                     "PRAGMA temp_store=MEMORY; PRAGMA journal_mode=DELETE; "
                     "PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;",
                     nullptr, nullptr, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(db); }
    void exec(const char* sql) const { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

QString userId(const RawDb& raw) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db, "select userid from userinfo order by id", -1, &st, nullptr);
    QString id;
    if (sqlite3_step(st) == SQLITE_ROW)
        id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return id;
}

// The rows of one user as plain memory: each text as UTF-16, each number as a number.
struct RawRows {
    std::vector<QString> texts;
    std::vector<qint64> numbers;
    std::vector<qint64> ids;
};

RawRows rawSelect(const RawDb& raw, const QString& user) {
    RawRows rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db, "select * from acctinfo where userid=? order by recno", -1, &st,
                       nullptr);
    const QByteArray u = user.toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), u.size(), SQLITE_STATIC);
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        rows.ids.push_back(sqlite3_column_int64(st, 0));
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_TEXT:
                    rows.texts.push_back(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    rows.numbers.push_back(sqlite3_column_int64(st, i));
            }
        }
    }
    sqlite3_finalize(st);
    return rows;
}

// One UPDATE per id, prepared once, in one transaction.
void rawUpdateNotes(const RawDb& raw, const std::vector<qint64>& ids, const QString& prefix) {
    raw.exec("BEGIN IMMEDIATE");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db, "update acctinfo set note=? where id=?", -1, &st, nullptr);
    for (size_t k = 0; k < ids.size(); ++k) {
        const QByteArray text = (prefix + QString::number(k)).toUtf8();
        sqlite3_bind_text(st, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, ids[k]);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    raw.exec("COMMIT");
}

// The notes of one user's rows in list order; null where a note is NULL.
std::vector<std::optional<QByteArray>> rawNotes(const RawDb& raw, const QString& user) {
    std::vector<std::optional<QByteArray>> notes;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db, "select note from acctinfo where userid=? order by recno", -1, &st,
                       nullptr);
    const QByteArray u = user.toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), u.size(), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL)
            notes.emplace_back();
        else
            notes.emplace_back(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                          sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    return notes;
}

// The same updates as a writer must send that never overwrites another copy's change unseen:
// each also matches the value it replaces, as the program's writer does.
void rawUpdateNotesMatching(const RawDb& raw, const std::vector<qint64>& ids,
                            const std::vector<std::optional<QByteArray>>& oldNotes,
                            const QString& prefix) {
    raw.exec("BEGIN IMMEDIATE");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db, "update acctinfo set note=? where id is ? and note is ?", -1, &st,
                       nullptr);
    for (size_t k = 0; k < ids.size(); ++k) {
        const QByteArray text = (prefix + QString::number(k)).toUtf8();
        sqlite3_bind_text(st, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, ids[k]);
        if (oldNotes[k])
            sqlite3_bind_text(st, 3, oldNotes[k]->constData(), oldNotes[k]->size(), SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 3);
        sqlite3_step(st);
        if (sqlite3_changes(raw.db) != 1) std::abort();
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    raw.exec("COMMIT");
}

// ---- the table ----

struct Line {
    QString work;
    double figure = -1;  // < 0: not measured
    double floor = -1;   // < 0: nothing to compare with (the goal is absolute)
    QString unit;
    double goal = 0;  // a ratio when floor >= 0, else an absolute bound in unit
    QString note;
};

void print(const std::vector<Line>& lines) {
    std::printf("%-62s %12s %12s %8s %8s  %s\n", "work", "Quillbox", "floor", "ratio", "goal",
                "met");
    for (const Line& l : lines) {
        if (l.figure < 0) {
            std::printf("%-62s %12s %12s %8s %8s  %s\n", qPrintable(l.work), "-", "-", "-", "-",
                        qPrintable(l.note));
            continue;
        }
        const QString fig = QString::number(l.figure, 'f', 1) + QLatin1Char(' ') + l.unit;
        if (l.floor >= 0) {
            const double ratio = l.floor > 0 ? l.figure / l.floor : 0;
            std::printf("%-62s %12s %12s %7.2fx %7.1fx  %s %s\n", qPrintable(l.work),
                        qPrintable(fig),
                        qPrintable(QString::number(l.floor, 'f', 1) + QLatin1Char(' ') + l.unit),
                        ratio, l.goal, ratio <= l.goal ? "yes" : "NO", qPrintable(l.note));
        } else {
            std::printf("%-62s %12s %12s %8s %8s  %s %s\n", qPrintable(l.work), qPrintable(fig),
                        "nothing", "-", qPrintable(QStringLiteral("<=%1").arg(l.goal) + l.unit),
                        l.figure <= l.goal ? "yes" : "NO", qPrintable(l.note));
        }
    }
    std::fflush(stdout);
}

// The best of `runs` timings of two sides, taking turns. prepare runs untimed before each.
struct Pair {
    double ours = std::numeric_limits<double>::max();
    double floor = std::numeric_limits<double>::max();
};

// ---- the data rows ----

int gRuns = 3;

double bestOf(int runs, const std::function<double()>& once) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) best = std::min(best, once());
    return best;
}

Line openAll(bench::AccountFile& file) {
    Pair p;
    for (int i = 0; i < gRuns; ++i) {
        {
            Session s(file.copy());
            const double start = nowMs();
            s.dm.QueryAccounts(QStringLiteral("全部"), QString());
            p.ours = std::min(p.ours, nowMs() - start);
        }
        {
            RawDb raw(file.copy());
            const QString user = userId(raw);
            const double start = nowMs();
            RawRows rows = rawSelect(raw, user);
            p.floor = std::min(p.floor, nowMs() - start);
            benchmark::DoNotOptimize(rows.texts.size());
        }
    }
    return {QStringLiteral("open \"全部\" (QueryAccounts)"), p.ours, p.floor, "ms", 1.2, {}};
}

std::vector<Line> saveAll(bench::AccountFile& file) {
    Pair module;
    Pair layer;
    double matching = std::numeric_limits<double>::max();
    for (int i = 0; i < gRuns; ++i) {
        {
            Session s(file.copy());
            s.dm.QueryAccounts(QStringLiteral("全部"), QString());
            dal::Query* q = s.dm.qracctinfo;
            const int note = q->fieldIndex(QStringLiteral("note"));
            q->disableControls();
            for (int row = 0; row < q->recordCount(); ++row) {
                q->setCurrentRow(row);
                q->setValue(note, QStringLiteral("changed %1").arg(row));
                q->post();
            }
            q->first();
            q->enableControls();
            const double start = nowMs();
            s.dm.SaveAccounts();
            module.ours = std::min(module.ours, nowMs() - start);
        }
        {
            const QString path = file.copy();
            dal::Connection conn;
            conn.open(path, DatabaseKey());
            dal::Query q(&conn);
            q.setLockType(dal::LockType::BatchOptimistic);
            q.setSql(QStringLiteral("select * from acctinfo order by recno"));
            q.open();
            const int note = q.fieldIndex(QStringLiteral("note"));
            q.disableControls();
            for (int row = 0; row < q.recordCount(); ++row) {
                q.setCurrentRow(row);
                q.setValue(note, QStringLiteral("changed %1").arg(row));
                q.post();
            }
            const double start = nowMs();
            q.updateBatch();
            layer.ours = std::min(layer.ours, nowMs() - start);
        }
        {
            RawDb raw(file.copy());
            const RawRows rows = rawSelect(raw, userId(raw));
            const double start = nowMs();
            rawUpdateNotes(raw, rows.ids, QStringLiteral("changed "));
            const double ms = nowMs() - start;
            module.floor = std::min(module.floor, ms);
            layer.floor = std::min(layer.floor, ms);
        }
        {
            RawDb raw(file.copy());
            const QString user = userId(raw);
            const RawRows rows = rawSelect(raw, user);
            const std::vector<std::optional<QByteArray>> notes = rawNotes(raw, user);
            const double start = nowMs();
            rawUpdateNotesMatching(raw, rows.ids, notes, QStringLiteral("changed "));
            matching = std::min(matching, nowMs() - start);
        }
    }
    return {{QStringLiteral("save after changing every row (data module)"),
             module.ours,
             module.floor,
             "ms",
             1.3,
             {}},
            {QStringLiteral("save after changing every row (layer batch)"),
             layer.ours,
             layer.floor,
             "ms",
             1.3,
             {}},
            // What the plain floor leaves out: matching the value read, which is how a save finds
            // that another running copy changed the row.
            {QStringLiteral("  the same, floor also matching the values read (data module)"),
             module.ours,
             matching,
             "ms",
             1.3,
             {}},
            {QStringLiteral("  the same, floor also matching the values read (layer batch)"),
             layer.ours,
             matching,
             "ms",
             1.3,
             {}}};
}

Line saveOne(bench::AccountFile& file) {
    Pair p;
    {
        Session s(file.copy());
        s.dm.QueryAccounts(QStringLiteral("全部"), QString());
        dal::Query* q = s.dm.qracctinfo;
        const int name = q->fieldIndex(QStringLiteral("acctname"));
        for (int i = 0; i < gRuns * 3; ++i) {
            q->setCurrentRow((i * 7919) % file.accounts());
            q->setValue(name, QStringLiteral("edited %1").arg(i));
            q->post();
            const double start = nowMs();
            s.dm.SaveAccounts();
            p.ours = std::min(p.ours, nowMs() - start);
        }
    }
    {
        RawDb raw(file.copy());
        sqlite3_stmt* st = nullptr;
        for (int i = 0; i < gRuns * 3; ++i) {
            const QByteArray text = QStringLiteral("edited %1").arg(i).toUtf8();
            const double start = nowMs();
            raw.exec("BEGIN IMMEDIATE");
            sqlite3_prepare_v2(raw.db, "update acctinfo set acctname=? where id=?", -1, &st,
                               nullptr);
            sqlite3_bind_text(st, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, (i * 7919) % file.accounts() + 1);
            sqlite3_step(st);
            sqlite3_finalize(st);
            raw.exec("COMMIT");
            p.floor = std::min(p.floor, nowMs() - start);
        }
    }
    return {QStringLiteral("save after one edited row"),
            p.ours,
            -1,
            "ms",
            5,
            QStringLiteral("(floor: one UPDATE %1 ms)").arg(p.floor, 0, 'f', 1)};
}

Line closeUnchanged(bench::AccountFile& file, const QString& category, const QString& work,
                    double goal) {
    const double ours = bestOf(gRuns, [&] {
        Session s(file.copy());
        s.dm.QueryAccounts(category, QString());
        const double start = nowMs();
        s.dm.CloseDatabase();
        return nowMs() - start;
    });
    return {work, ours, -1, "ms", goal, {}};
}

// Bytes the allocator hands out: what a list of rows really costs, without the noise of RSS.
double heapMb() {
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

Line memoryPerAccount(bench::AccountFile& file) {
    Session s(file.copy());
    const double before = heapMb();
    s.dm.QueryAccounts(QStringLiteral("全部"), QString());
    const double ours = heapMb() - before;
    // The floor: the rows' text as UTF-16 and their numbers, nothing else.
    double bytes = 0;
    {
        RawDb raw(file.copy());
        const RawRows rows = rawSelect(raw, userId(raw));
        for (const QString& t : rows.texts) bytes += 2.0 * t.size();
        bytes += 8.0 * rows.numbers.size();
    }
    return {QStringLiteral("memory added by %1 loaded accounts").arg(file.accounts()),
            ours,
            bytes / (1024.0 * 1024.0),
            "MB",
            1.5,
            QStringLiteral("(%1 bytes a row)").arg(int(ours * 1024 * 1024 / file.accounts()))};
}

// ---- start-up ----

// Starts a program and waits for its first window to be mapped on the X display: the time from
// start to then, and the resident memory once it has settled.
struct Start {
    double ms = -1;
    double rssMb = -1;
};

double rssMb(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

Start startAndMap(const QByteArray& program, const QList<QByteArray>& args,
                  const QByteArray& home) {
    Start result;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return result;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    const xcb_atom_t pidAtom = atom ? atom->atom : XCB_ATOM_NONE;
    free(atom);
    xcb_flush(c);

    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.constData(), 1);
        unsetenv("QT_QPA_PLATFORM");
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = start + std::chrono::seconds(30);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (result.ms < 0 && Clock::now() < deadline) {
        poll(&fd, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && result.ms < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                xcb_get_property_reply_t* prop = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, map->window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                    nullptr);
                if (prop && xcb_get_property_value_length(prop) == 4 &&
                    *static_cast<uint32_t*>(xcb_get_property_value(prop)) == uint32_t(pid))
                    result.ms = msSince(start);
                free(prop);
            }
            free(event);
        }
    }
    xcb_disconnect(c);
    if (result.ms >= 0) {
        // Settled: painted, fonts loaded, the start sequence's timers run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        result.rssMb = rssMb(pid);
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
}

std::vector<Line> startUp() {
    const QString why = QStringLiteral("skipped: needs an X display (xvfb-run -a floor_bench)");
    // Before the application object exists: this process stays small while it starts others.
    const QString here = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString program = here + QStringLiteral("/../quillbox");
    const QString floorWindow = here + QStringLiteral("/floor_window");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFile::exists(program) ||
        !QFile::exists(floorWindow))
        return {{QStringLiteral("start to login form on screen"), -1, -1, {}, 0, why},
                {QStringLiteral("memory at start (RSS)"), -1, -1, {}, 0, why}};
    // A copy of the program in a folder of its own, so that it makes and uses its own data file
    // beside it and never touches the build folder's.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("quillbox"));
    QFile::copy(program, copy);
    const QByteArray home = dir.filePath(QStringLiteral("home")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(home));
    const QByteArray dataFile = dir.filePath(QStringLiteral("data/data.db")).toLocal8Bit();
    startAndMap(copy.toLocal8Bit(), {}, home);  // makes the data file; not counted
    Start ours;
    Start floor;
    ours.ms = floor.ms = ours.rssMb = floor.rssMb = std::numeric_limits<double>::max();
    for (int i = 0; i < gRuns + 1; ++i) {
        const Start a = startAndMap(copy.toLocal8Bit(), {}, home);
        const Start b = startAndMap(floorWindow.toLocal8Bit(), {dataFile}, home);
        if (a.ms < 0 || b.ms < 0) continue;
        ours.ms = std::min(ours.ms, a.ms);
        ours.rssMb = std::min(ours.rssMb, a.rssMb);
        floor.ms = std::min(floor.ms, b.ms);
        floor.rssMb = std::min(floor.rssMb, b.rssMb);
    }
    if (ours.ms == std::numeric_limits<double>::max())
        return {{QStringLiteral("start to login form on screen"),
                 -1,
                 -1,
                 {},
                 0,
                 QStringLiteral("failed: no window appeared")}};
    return {{QStringLiteral("start to login form on screen (window mapped)"), ours.ms, floor.ms,
             "ms", 1.3, QStringLiteral("(floor: bare window + key derivation)")},
            {QStringLiteral("memory at start (RSS)"), ours.rssMb, floor.rssMb, "MB", 2.0,
             QStringLiteral("(floor: bare window with the same CJK text)")}};
}

}  // namespace

int main(int argc, char** argv) {
    int accounts = 100000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--accounts") == 0) accounts = QByteArray(argv[i + 1]).toInt();
        if (qstrcmp(argv[i], "--runs") == 0) gRuns = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--cpu") == 0) gCpuTime = true;
    // The start-up rows run first, before this process has grown.
    std::vector<Line> lines = startUp();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A warning must never wait for a click in an unattended run.
    controls::setPromptHandler([](const controls::PromptRequest&) { return QMessageBox::Ok; });

    std::printf("Quillbox against its floor: %d accounts of one user, best of %d runs, %s\n",
                accounts, gRuns, gCpuTime ? "processor time" : "wall-clock time");
    bench::AccountFile file(accounts);
    const int perCategory = accounts / int(file.categories().size());
    std::vector<Line> data;
    data.push_back(openAll(file));
    for (const Line& l : saveAll(file)) data.push_back(l);
    data.push_back(saveOne(file));
    data.push_back(closeUnchanged(file, QStringLiteral("全部"),
                                  QStringLiteral("close with \"全部\" shown, nothing edited"),
                                  100));
    data.push_back(closeUnchanged(
        file, file.categories().first(),
        QStringLiteral("close with one category (%1 rows) shown, nothing edited").arg(perCategory),
        50));
    data.push_back(memoryPerAccount(file));
    data.insert(data.end() - 1, lines.begin(), lines.end());
    print(data);
    return 0;
}
