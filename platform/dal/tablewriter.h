#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

struct sqlite3;

namespace dal::detail {

class Statement;

// How a column stores what it is given (SQLite's type affinity, from the declared type).
enum class Affinity { Integer, Text, Blob, Real, Numeric };
Affinity affinityOf(const QString& declaredType);

// One column of a query as the writer sees it.
struct WriteColumn {
    QString origin;  // the table's column it comes from; empty for an expression (never written)
    Affinity affinity = Affinity::Blob;
    bool key = false;
    bool matched = true;  // false for a derived value, never compared when finding the row
};

// Writes rows of a query back to its table. Updates match the key plus the original values of
// the changed columns, deletes the key plus the original values of every column, with IS, bound
// with their original storage class, so NULLs never give a false conflict; derived columns are
// never matched. A change count other than 1 throws ConflictError, except where nothing of the
// user's is at stake: a row already deleted elsewhere that is deleted again, or that only had a
// derived value renumbered.
// Statements are prepared once per shape and kept for the writer's lifetime (one batch).
class TableWriter {
public:
    TableWriter(sqlite3* db, QString table, QVector<WriteColumn> columns);
    ~TableWriter();

    // Each returns the row as the file holds it afterwards (keys and defaults filled in).
    QVector<QVariant> insert(const QVector<QVariant>& values);
    QVector<QVariant> update(const QVector<QVariant>& original, const QVector<QVariant>& values);
    void remove(const QVector<QVariant>& original, const QVector<QVariant>& values);

private:
    // The statement of one shape, prepared on first use; build() gives its text.
    template <typename Build>
    Statement& prepared(const QString& shape, Build build);
    // The columns that identify a row: the key plus the changed ones, or all without a key.
    QVector<int> matchColumns(const QVector<int>& changed) const;
    QString where(const QVector<int>& match) const;
    static QString shapeOf(QChar kind, const QVector<int>& a, const QVector<int>& b = {});
    QVector<int> changedColumns(const QVector<QVariant>& original,
                                const QVector<QVariant>& values) const;
    bool hasKey() const;
    bool keyExists(const QVector<QVariant>& original);
    QVector<QVariant> readBack(const QString& condition, const QVariantList& binds,
                               QVector<QVariant> row);
    [[noreturn]] void conflict() const;

    sqlite3* db_;
    QString table_;
    QVector<WriteColumn> columns_;
    QHash<QString, std::shared_ptr<Statement>> statements_;
    // The shape of the last update and its statement (owned by statements_).
    struct UpdateShape {
        QVector<int> changed;
        QVector<int> match;
        Statement* statement = nullptr;
    } lastUpdate_;
};

// Equal values for the layer: both NULL, or the same value of comparable kind.
bool sameValue(const QVariant& a, const QVariant& b);

}  // namespace dal::detail
