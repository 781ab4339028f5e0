/*
 * Wraps one prepared SQLite statement and turns engine result codes into DbError exceptions that
 * carry a kind, the engine's message and the code. A Statement compiles only the first statement
 * of its text and keeps the rest as tail(). Values are bound from QVariant with bind or bindAll,
 * rows are read with step and column, and reset makes the statement ready to run again.
 * runStatement chains Statements over a text that holds several statements, giving each one its
 * share of the values.
 */
#include "dal/statement.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "dal/dberror.h"

namespace dal::detail {

namespace {

// The engine's most common refusals by kind, for the program to explain in plain words.
ErrorKind kindOf(int rc) {
    // Masking with 0xff turns an extended result code into its primary one: SQLITE_IOERR_READ
    // (266) becomes SQLITE_IOERR (10).
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ErrorKind::Busy;
        case SQLITE_NOTADB:
            return ErrorKind::NotADatabase;
        case SQLITE_CORRUPT:
            return ErrorKind::Damaged;
        case SQLITE_FULL:
            return ErrorKind::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return ErrorKind::ReadOnly;
        case SQLITE_IOERR:
            return ErrorKind::IoError;
        case SQLITE_CANTOPEN:
            return ErrorKind::CannotOpen;
        default:
            return ErrorKind::Engine;
    }
}

}  // namespace

void throwEngineError(sqlite3* db, int rc, const QString& context) {
    // With a connection, the message describes that connection's last error; without one, only the
    // generic text for the code is available.
    const QString words =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(kindOf(rc), context, words, rc);
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    if (!db_) throw DbError(ErrorKind::NotConnected);
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    // sqlite3_prepare_v2 compiles only the first statement and points tail at the remaining bytes.
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), utf8.size(), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        // Finalizing a null handle does nothing, so this is done whether or not a handle was
        // produced.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throwEngineError(db_, rc);
    }
    // tail_ is left empty when nothing follows the first statement; runStatement reads it to find
    // the next one.
    if (tail && tail < utf8.constData() + utf8.size())
        tail_ = QString::fromUtf8(tail, int(utf8.constData() + utf8.size() - tail));
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bindAll(const QVariantList& values) {
    const int count = parameterCount();
    // The number of values must equal the placeholder count exactly. Placeholders are numbered
    // from 1, hence i + 1.
    if (values.size() != count) {
        throw DbError(ErrorKind::ParameterCount, {}, {}, 0, {count, qlonglong(values.size())});
    }
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

void Statement::bind(int index, const QVariant& v) {
    if (!stmt_) return;
    int rc = SQLITE_OK;
    // An invalid QVariant and a null one of any type both bind as SQL NULL.
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt_, index, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                // Unsigned 64-bit values are reinterpreted as signed, because the engine has no
                // unsigned integer type.
                rc = sqlite3_bind_int64(stmt_, index, sqlite3_int64(v.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime:
                // Dates and times are bound as text in fixed formats through a second call to
                // bind, which checks its own result code; that is why these cases return.
                bind(index, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                return;
            case QMetaType::QDate:
                bind(index, v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
                return;
            case QMetaType::QTime:
                bind(index, v.toTime().toString(QStringLiteral("HH:mm:ss")));
                return;
            default: {
                // Text, by its exact length, so that an embedded NUL character survives.
                const QByteArray utf8 = v.toString().toUtf8();
                rc =
                    sqlite3_bind_text64(stmt_, index, utf8.isEmpty() ? "" : utf8.constData(),
                                        sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
        }
    }
    if (rc != SQLITE_OK) throwEngineError(db_, rc);
}

bool Statement::step() {
    // A text holding only blanks or comments prepares to a null handle, and stepping it yields no
    // rows.
    if (!stmt_) return false;  // an empty text prepares to nothing
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwEngineError(db_, rc);
}

void Statement::reset() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        // Clearing the bindings sets every placeholder back to NULL, so a rerun needs all its
        // values bound again.
        sqlite3_clear_bindings(stmt_);
    }
}

int Statement::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

QString Statement::columnDeclType(int i) const {
    // The engine reports no declared type for a column that is an expression rather than a table
    // column, and the result is then empty.
    return QString::fromUtf8(sqlite3_column_decltype(stmt_, i));
}

QVariant Statement::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(stmt_, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, i));
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            const int bytes = sqlite3_column_bytes(stmt_, i);
            // Empty text comes back as "" rather than a null QString, so it stays distinct from
            // NULL, which the default case returns as an invalid QVariant.
            return QVariant(bytes > 0 ? QString::fromUtf8(p, bytes) : QStringLiteral(""));
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
            const int bytes = sqlite3_column_bytes(stmt_, i);
            return QVariant(QByteArray(p, bytes));
        }
        default:
            return {};
    }
}

int Statement::parameterCount() const {
    return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0;
}

int runStatement(sqlite3* db, const QString& sql, const QVariantList& params) {
    QString rest = sql;
    QVariantList remaining = params;
    int changed = 0;
    // A text may hold several statements; the values go to their placeholders in order.
    while (!rest.trimmed().isEmpty()) {
        Statement st(db, rest);
        const int n = st.parameterCount();
        const bool last = st.tail().trimmed().isEmpty();
        // A middle statement may take fewer values than remain, but the last one must take all of
        // them. With three values for "insert ... (?, ?); update ... ?", the insert takes two and
        // the update must take exactly one.
        if (n > remaining.size() || (last && n != remaining.size())) {
            throw DbError(ErrorKind::ParameterCount, {}, {}, 0, {n, qlonglong(remaining.size())});
        }
        st.bindAll(remaining.mid(0, n));
        remaining = remaining.mid(n);
        // Subtracting the engine's running change count before and after the run gives the rows
        // this statement changed.
        const int before = sqlite3_total_changes(db);
        while (st.step()) {
        }
        changed += sqlite3_total_changes(db) - before;
        rest = st.tail();
        // A null handle means the remaining text held only blanks or comments, so there is no
        // further statement to run.
        if (!st.handle()) break;  // only blanks or comments were left
    }
    // Values that no statement took, such as values given with a text that is only comments, are
    // refused.
    if (!remaining.isEmpty()) throw DbError(ErrorKind::TooManyValues);
    return changed;
}

}  // namespace dal::detail
