#include "dal/connection.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "dal/dberror.h"
#include "dal/jetdialect.h"
#include "dal/sqltokens.h"
#include "dal/statement.h"

namespace dal {

using detail::Statement;

namespace {

// Closes a handle that has not been handed over yet, whatever way the scope is left.
struct HandleGuard {
    sqlite3* db = nullptr;
    ~HandleGuard() { sqlite3_close_v2(db); }
    sqlite3* release() {
        sqlite3* d = db;
        db = nullptr;
        return d;
    }
};

sqlite3* openKeyed(const QString& path, const QByteArray& key, int timeoutSeconds) {
    HandleGuard guard;
    // READWRITE without CREATE: opening must never make a file.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &guard.db,
                                   SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) detail::throwEngineError(guard.db, rc, path);
    sqlite3_extended_result_codes(guard.db, 0);
    if (key.isEmpty() || sqlite3_key(guard.db, key.constData(), key.size()) != SQLITE_OK)
        throw DbError(ErrorKind::KeyRejected, path);
    sqlite3_busy_timeout(guard.db, timeoutSeconds * 1000);
    {
        // Without the cipher the file would be read and written in clear.
        Statement st(guard.db, QStringLiteral("PRAGMA cipher_version"));
        if (!st.step() || st.column(0).toString().isEmpty())
            throw DbError(ErrorKind::NoCipher, path);
    }
    return guard.release();
}

// A wrong key shows only at the first read; reading here makes it fail at open.
void readOnce(sqlite3* db, const QString& path) {
    try {
        Statement st(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        st.step();
    } catch (const DbError& e) {
        throw e.whileOpening(path);
    }
}

void configure(sqlite3* db) {
    // Temporary files are not encrypted, so keep them in memory; one file holds everything at
    // rest and every commit reaches the disk.
    detail::runStatement(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
    detail::runStatement(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    detail::runStatement(db, QStringLiteral("PRAGMA synchronous=FULL"));
    // Deleted and replaced rows are overwritten, so that no old text stays in free pages;
    // set here rather than left to how the library was built.
    detail::runStatement(db, QStringLiteral("PRAGMA secure_delete=ON"));
}

bool fileIdentity(const QString& path, quint64* device, quint64* inode) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    *device = quint64(st.st_dev);
    *inode = quint64(st.st_ino);
    return true;
}

// Forces a file's (or folder's) contents to the disk.
void syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Row counts of every table, to see that a copy holds all of the original.
QStringList tableCounts(sqlite3* db, const QString& schema) {
    QStringList counts;
    QStringList tables;
    {
        Statement st(db, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' "
                                        "ORDER BY name")
                             .arg(schema));
        while (st.step()) tables << st.column(0).toString();
    }
    for (const QString& table : tables) {
        Statement st(db, QStringLiteral("SELECT count(*) FROM %1.%2")
                             .arg(schema, detail::quoteIdentifier(table)));
        st.step();
        counts << table + QLatin1Char('=') + st.column(0).toString();
    }
    return counts;
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
    close();
}

void Connection::open(const QString& path, const QByteArray& key) {
    close();
    if (!QFileInfo(path).isFile()) throw DbError(ErrorKind::FileMissing, path, {}, SQLITE_CANTOPEN);
    HandleGuard guard;
    guard.db = openKeyed(path, key, commandTimeout_);
    readOnce(guard.db, path);
    configure(guard.db);
    db_ = guard.release();
    path_ = path;
    key_ = key;
    fileIdentity(path, &device_, &inode_);
}

void Connection::createDatabase(const QString& path, const QByteArray& key) {
    // NewOnly creates the file atomically and fails when anything is already there, so an
    // existing file can never be overwritten.
    QFile file(path);
    // The file is its owner's alone from the start, whatever the umask (SQLite gives its
    // journal the same mode): the key is built into the program.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly) ||
        !file.setPermissions(ownerOnly)) {
        if (file.isOpen()) {
            file.close();
            QFile::remove(path);
        }
        if (QFileInfo::exists(path)) throw DbError(ErrorKind::FileExists, path);
        throw DbError(ErrorKind::CannotCreate, path, file.errorString());
    }
    file.close();
    try {
        HandleGuard guard;
        guard.db = openKeyed(path, key, 8);
        configure(guard.db);
        // An empty SQLCipher file stays 0 bytes until its first write, and an empty file would
        // open with any key; writing the header now makes it encrypted from the start.
        detail::runStatement(guard.db, QStringLiteral("PRAGMA user_version=0"));
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void Connection::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_.clear();
    key_.fill('\0');
    key_.clear();
    device_ = inode_ = 0;
}

bool Connection::fileReplaced() const {
    if (!db_) return false;
    quint64 device = 0, inode = 0;
    if (!fileIdentity(path_, &device, &inode)) return true;
    return device != device_ || inode != inode_;
}

void Connection::rekey(const QByteArray& newKey) {
    if (!db_) throw DbError(ErrorKind::NotConnected);
    if (newKey.isEmpty()) throw DbError(ErrorKind::NewKeyEmpty);
    const QString path = path_;
    const QFileInfo info(path);
    const QString tmp =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
        QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".rekey");
    const auto dropTmp = [&] {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
    };
    // Other connections may still read, but none may write until the new file is in place:
    // what they wrote to the old file afterwards would be lost with it.
    detail::runStatement(db_, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Made first: connections here never create files, and so neither does ATTACH.
        createDatabase(tmp, newKey);
        {
            // A second connection copies: this one holds the lock inside its transaction, and
            // a database cannot be attached there.
            HandleGuard copy;
            copy.db = openKeyed(path, key_, commandTimeout_);
            detail::runStatement(copy.db, QStringLiteral("PRAGMA temp_store=MEMORY"));
            detail::runStatement(copy.db, QStringLiteral("ATTACH DATABASE ? AS rekeyed KEY ?"),
                                 {tmp, newKey});
            detail::runStatement(copy.db, QStringLiteral("PRAGMA rekeyed.synchronous=FULL"));
            detail::runStatement(copy.db, QStringLiteral("SELECT sqlcipher_export('rekeyed')"));
            qlonglong userVersion = 0;
            {
                Statement version(copy.db, QStringLiteral("PRAGMA main.user_version"));
                if (version.step()) userVersion = version.column(0).toLongLong();
            }
            detail::runStatement(copy.db,
                                 QStringLiteral("PRAGMA rekeyed.user_version=%1").arg(userVersion));
            // Both copies as the engine reads them: every table with all its rows.
            if (tableCounts(copy.db, QStringLiteral("main")) !=
                tableCounts(copy.db, QStringLiteral("rekeyed")))
                throw DbError(ErrorKind::RekeyCopyDiffers, path);
            detail::runStatement(copy.db, QStringLiteral("DETACH DATABASE rekeyed"));
        }
        {
            HandleGuard check;
            check.db = openKeyed(tmp, newKey, commandTimeout_);
            Statement st(check.db, QStringLiteral("PRAGMA integrity_check"));
            if (!st.step() || st.column(0).toString() != QStringLiteral("ok"))
                throw DbError(ErrorKind::RekeyCopyDamaged, tmp);
        }
        syncToDisk(tmp);
        // The one step that switches keys: rename replaces the old name at once.
        if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0)
            throw DbError(ErrorKind::CannotReplace, path);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        dropTmp();
        throw;
    }
    syncToDisk(info.absolutePath());
    // The lock on the old file is no longer needed: its name now belongs to the new one.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    close();
    open(path, newKey);
}

bool Connection::isOpen() const {
    return db_ != nullptr;
}

bool Connection::isReadOnly() const {
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

QString Connection::path() const {
    return path_;
}

void Connection::setCommandTimeout(int seconds) {
    commandTimeout_ = qMax(0, seconds);
    if (db_) sqlite3_busy_timeout(db_, commandTimeout_ * 1000);
}

int Connection::commandTimeout() const {
    return commandTimeout_;
}

int Connection::execute(const QString& sql, const QVariantList& params) {
    if (!db_) throw DbError(ErrorKind::NotConnected);
    return detail::runStatement(db_, translateJet(sql), params);
}

QStringList Connection::tableNames() const {
    if (!db_) throw DbError(ErrorKind::NotConnected);
    QStringList names;
    Statement st(db_, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                     "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (st.step()) names << st.column(0).toString();
    return names;
}

QStringList Connection::columnNames(const QString& table) const {
    if (!db_) throw DbError(ErrorKind::NotConnected);
    QStringList names;
    // PRAGMA takes no bound values; the name goes in as a quoted identifier.
    Statement st(db_, QStringLiteral("PRAGMA table_info(") + detail::quoteIdentifier(table) + u')');
    while (st.step()) names << st.column(1).toString();
    return names;
}

sqlite3* Connection::handle() const {
    return db_;
}

Transaction::Transaction(Connection& conn) : conn_(conn) {
    if (!conn_.isOpen()) throw DbError(ErrorKind::NotConnected);
    nested_ = !sqlite3_get_autocommit(conn_.handle());
    detail::runStatement(conn_.handle(), nested_ ? QStringLiteral("SAVEPOINT quillbox_tx")
                                                 : QStringLiteral("BEGIN IMMEDIATE"));
    // Checked once the write lock is held: whoever replaces the file holds that lock until
    // the new file has its name.
    if (!nested_ && conn_.fileReplaced()) {
        sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        done_ = true;
        throw DbError(ErrorKind::FileReplaced, conn_.path());
    }
}

Transaction::~Transaction() {
    sqlite3* db = conn_.handle();
    if (done_ || !db || sqlite3_get_autocommit(db)) return;
    if (nested_)
        sqlite3_exec(db, "ROLLBACK TO quillbox_tx; RELEASE quillbox_tx", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    detail::runStatement(
        conn_.handle(), nested_ ? QStringLiteral("RELEASE quillbox_tx") : QStringLiteral("COMMIT"));
    done_ = true;
}

}  // namespace dal
