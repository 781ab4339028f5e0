#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace dal::detail {

// One prepared statement, finalized when it goes out of scope: an unfinished statement would
// keep its read lock on the file.
class Statement {
public:
    // Prepares the first statement of sql (already in SQLite's dialect). Throws DbError.
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds values to the placeholders in order: text with its exact length, integers, reals,
    // byte arrays as blobs, an invalid or null variant as NULL.
    void bindAll(const QVariantList& values);
    void bind(int index, const QVariant& value);  // 1-based

    // Steps once: true when a row is ready, false when done. Throws DbError on failure.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    // The column's value with its storage class: qlonglong, double, QString, QByteArray, or an
    // invalid QVariant for NULL.
    QVariant column(int i) const;
    int parameterCount() const;
    // What is left of the text after the first statement (further statements, blanks).
    QString tail() const { return tail_; }

    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString tail_;
};

// Throws DbError with the engine's current message for the result code rc.
[[noreturn]] void throwEngineError(sqlite3* db, int rc, const QString& context = {});

// Runs a statement (already in SQLite's dialect) to its end; returns the rows it changed.
int runStatement(sqlite3* db, const QString& sql, const QVariantList& params = {});

}  // namespace dal::detail
