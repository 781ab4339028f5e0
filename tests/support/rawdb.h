/*
 * Gives tests direct engine access to a database file, plus readers for raw file bytes and folder
 * listings. RawDb holds one open connection for its lifetime. rows prepares, binds and steps a
 * statement, and scalar and column reduce its result to one value or one list.
 */
#pragma once

// Reads and writes a database file straight through the engine, beside the layer under test, so
// that the tests see what really is in the file.

#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <ostream>
#include <stdexcept>

// Readable QString and QStringList values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QVariant& v, std::ostream* os) {
    if (v.isNull())
        *os << "NULL";
    else
        PrintTo(v.toString(), os);
}

namespace datatest {

class RawDb {
public:
    // Opens an existing file read-write only, so a missing file throws. A non-empty key is applied
    // here, before any statement reads the file.
    explicit RawDb(const QString& path, const QByteArray& key = QByteArray()) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        if (!key.isEmpty()) sqlite3_key(db_, key.constData(), key.size());
        // While another connection holds a lock, a statement waits up to 2000 ms before failing
        // busy.
        sqlite3_busy_timeout(db_, 2000);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Rows of a statement; NULL comes back as a null QVariant. Engine errors throw.
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& p = params.at(i);
            // Parameters bind by position from 1. Int and LongLong bind as integers and null as
            // NULL; every other type, bool and double included, binds as its text.
            if (p.isNull())
                sqlite3_bind_null(stmt, i + 1);
            else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(stmt, i + 1, p.toLongLong());
            else
                sqlite3_bind_text(stmt, i + 1, p.toString().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
        }
        QList<QVariantList> result;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_NULL:
                        row.append(QVariant());
                        break;
                    case SQLITE_INTEGER:
                        row.append(QVariant(qlonglong(sqlite3_column_int64(stmt, c))));
                        break;
                    // Real, text and blob columns all come back as text.
                    default:
                        row.append(QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
                }
            }
            result.append(row);
        }
        // The message is taken before finalize; a step that ended other than DONE throws only
        // after the statement is freed.
        const std::string error = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error(error);
        return result;
    }

    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        const auto r = rows(sql, params);
        // Null when there is no row or no column, so an empty result reads the same as a NULL
        // value.
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }

    QStringList column(const QString& sql, const QVariantList& params = {}) {
        QStringList out;
        for (const auto& row : rows(sql, params)) out.append(row.value(0).toString());
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// A missing or unreadable file gives an empty array, the same as an empty file.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// Hidden entries are included, . and .. left out, names sorted.
inline QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace datatest
