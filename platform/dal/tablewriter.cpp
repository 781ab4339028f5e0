/*
 * Writes edited rows of a query back to one SQLite table through INSERT, UPDATE and DELETE
 * statements built from the column list. Each statement is cached in statements_ under a shape
 * string and reset before reuse. Updates and deletes find the row with a WHERE of "IS ?" terms
 * chosen by matchColumns. A change count other than 1 counts as a conflict unless keyExists shows
 * the row is gone and nothing the user typed is lost. Inserts, and updates whose value the column
 * may have converted, read the row back through readBack so the caller gets what the file stores.
 */
#include "dal/tablewriter.h"

#include <sqlcipher/sqlite3.h>

#include <QStringList>

#include "dal/dberror.h"
#include "dal/sqltokens.h"
#include "dal/statement.h"

namespace dal::detail {

namespace {

// An invalid QVariant, such as a value past the end of a row, and a typed null both count as SQL
// NULL.
bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        // Bool counts as an integer, so true compares equal to 1 in sameValue.
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

bool isInteger(const QVariant& v) {
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Whether the column may store the value with another storage class than it was bound with.
bool affinityMayConvert(const QVariant& v, Affinity affinity) {
    // Follows SQLite's affinity rules: NULLs and blobs are stored as bound. Text affinity turns
    // numbers into text. Integer and Numeric may turn a real or text into an integer, e.g. 3.0
    // bound to an INTEGER column is stored as 3. Real converts anything not bound as a Double.
    if (isNull(v) || v.typeId() == QMetaType::QByteArray) return false;
    if (affinity == Affinity::Blob) return false;
    if (affinity == Affinity::Text) return isNumber(v);
    if (affinity == Affinity::Integer || affinity == Affinity::Numeric) return !isInteger(v);
    return v.typeId() != QMetaType::Double;  // Real
}

}  // namespace

// The order of the tests decides overlaps: "FLOATING POINT" contains "INT" and so gets Integer,
// not Real. An empty declared type gives Blob.
Affinity affinityOf(const QString& declaredType) {
    const QString t = declaredType.toUpper();
    if (t.contains(u"INT")) return Affinity::Integer;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT")) return Affinity::Text;
    if (t.isEmpty() || t.contains(u"BLOB")) return Affinity::Blob;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

// Numbers compare by value across kinds, so Int 3 equals Double 3.0. Any other kinds must share
// the type id, so text "3" differs from integer 3.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = isNull(a);
    const bool bn = isNull(b);
    if (an || bn) return an == bn;
    if (isNumber(a) && isNumber(b)) {
        if (isInteger(a) && isInteger(b)) return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    if (a.typeId() != b.typeId()) return false;
    return a == b;
}

TableWriter::TableWriter(sqlite3* db, QString table, QVector<WriteColumn> columns)
    : db_(db), table_(std::move(table)), columns_(std::move(columns)) {
    // An empty table name is refused at once, before any SQL is built with it.
    if (table_.isEmpty()) throw DbError(ErrorKind::NoTable);
}

TableWriter::~TableWriter() = default;

template <typename Build>
Statement& TableWriter::prepared(const QString& shape, Build build) {
    // build() runs only on a cache miss, so the SQL text of a shape is built once per writer.
    // Every hand-out is reset so the caller starts a fresh run.
    auto it = statements_.find(shape);
    if (it == statements_.end())
        it = statements_.insert(shape, std::make_shared<Statement>(db_, build()));
    Statement& st = **it;
    st.reset();
    return st;
}

// Column indexes become letters from 'a', and the slash keeps the two lists apart. For example,
// kind 'U', a = {1,3}, b = {0} gives "Ubd/a", and {1}/{2,3} never collides with {1,2}/{3}.
QString TableWriter::shapeOf(QChar kind, const QVector<int>& a, const QVector<int>& b) {
    QString shape(kind);
    for (int i : a) shape += QChar(u'a' + i);
    shape += u'/';
    for (int i : b) shape += QChar(u'a' + i);
    return shape;
}

bool TableWriter::hasKey() const {
    for (const WriteColumn& c : columns_)
        if (c.key && !c.origin.isEmpty()) return true;
    return false;
}

QVector<int> TableWriter::changedColumns(const QVector<QVariant>& original,
                                         const QVector<QVariant>& values) const {
    QVector<int> changed;
    const QVariant none;
    for (int i = 0; i < columns_.size(); ++i) {
        // Expression columns are never written, so their edits are not changes. A vector shorter
        // than the columns reads as NULL past its end.
        if (columns_[i].origin.isEmpty()) continue;
        const QVariant& was = i < original.size() ? original[i] : none;
        const QVariant& now = i < values.size() ? values[i] : none;
        if (!sameValue(was, now)) changed << i;
    }
    return changed;
}

QVector<int> TableWriter::matchColumns(const QVector<int>& changed) const {
    QVector<int> match;
    const bool keyed = hasKey();
    for (int i = 0; i < columns_.size(); ++i) {
        const WriteColumn& c = columns_[i];
        if (c.origin.isEmpty()) continue;
        // Without a key every original value identifies the row.
        if (!keyed || c.key || (changed.contains(i) && c.matched)) match << i;
    }
    // For example, a query of expression columns only leaves nothing to find the row by.
    if (match.isEmpty()) throw DbError(ErrorKind::NoRowKey, table_);
    return match;
}

QString TableWriter::where(const QVector<int>& match) const {
    QStringList terms;
    // IS rather than = so that a NULL original matches a NULL stored value.
    for (int i : match) terms << quoteIdentifier(columns_[i].origin) + QStringLiteral(" IS ?");
    return terms.join(QStringLiteral(" AND "));
}

void TableWriter::conflict() const {
    throw ConflictError(table_);
}

QVector<QVariant> TableWriter::insert(const QVector<QVariant>& values) {
    QVector<int> set;
    QVariantList binds;
    for (int i = 0; i < columns_.size(); ++i) {
        // NULLs are left out so the column default applies. With no value left the statement
        // becomes DEFAULT VALUES, and its shape is just "I/".
        if (columns_[i].origin.isEmpty() || isNull(values.value(i))) continue;
        set << i;
        binds << values.value(i);
    }
    Statement& st = prepared(shapeOf(u'I', set), [&] {
        if (set.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table_));
        QStringList names;
        for (int i : set) names << quoteIdentifier(columns_[i].origin);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(table_), names.join(u','),
                 QStringList(set.size(), QStringLiteral("?")).join(u','));
    });
    st.bindAll(binds);
    st.step();
    // Keys and column defaults exist only in the file; read the new row back.
    const QVariantList rowid{QVariant(qlonglong(sqlite3_last_insert_rowid(db_)))};
    return readBack(QStringLiteral("rowid=?"), rowid, values);
}

QVector<QVariant> TableWriter::update(const QVector<QVariant>& original,
                                      const QVector<QVariant>& values) {
    const QVector<int> changed = changedColumns(original, values);
    // Nothing changed: no statement runs and the values come back as given.
    if (changed.isEmpty()) return values;
    // A batch mostly changes the same columns row after row: the statement of the last shape is
    // taken again without building its name.
    if (changed != lastUpdate_.changed || !lastUpdate_.statement) {
        // The match is worked out only when the changed set differs, because key flags are fixed
        // for the writer.
        const QVector<int> match = matchColumns(changed);
        Statement& prepared = this->prepared(shapeOf(u'U', changed, match), [&] {
            QStringList sets;
            for (int i : changed)
                sets << quoteIdentifier(columns_[i].origin) + QStringLiteral("=?");
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(quoteIdentifier(table_), sets.join(u','), where(match));
        });
        lastUpdate_ = {changed, match, &prepared};
    } else {
        // This path skips prepared(), which would otherwise do the reset.
        lastUpdate_.statement->reset();
    }
    Statement& st = *lastUpdate_.statement;
    const QVector<int>& match = lastUpdate_.match;
    bool convert = false;
    int parameter = 0;
    // Parameters follow the statement text: the new values of the SET list first, then the
    // original values for the WHERE terms.
    for (int i : changed) {
        st.bind(++parameter, values.value(i));
        convert = convert || affinityMayConvert(values.value(i), columns_[i].affinity);
    }
    for (int i : match) st.bind(++parameter, original.value(i));
    st.step();
    // Zero means the row changed or vanished elsewhere; more than one means the match was not
    // unique.
    if (sqlite3_changes(db_) != 1) {
        bool userValues = false;
        for (int i : changed) userValues = userValues || columns_[i].matched;
        // Only a derived number of a row deleted elsewhere: nothing of the user's is lost.
        if (userValues || !hasKey() || keyExists(original)) conflict();
        return values;
    }
    // The stored storage class decides later matches, so fetch it when the column may have
    // converted the value.
    if (!convert || !hasKey()) return values;
    // The new key values are bound, since the update may have changed the key itself.
    const QVector<int> keys = matchColumns({});
    QVariantList keyBinds;
    for (int i : keys) keyBinds << values.value(i);
    return readBack(where(keys), keyBinds, values);
}

void TableWriter::remove(const QVector<QVariant>& original, const QVector<QVariant>&) {
    // A row changed elsewhere since it was read is not deleted unseen: every user value counts.
    QVector<int> all;
    for (int i = 0; i < columns_.size(); ++i)
        if (!columns_[i].origin.isEmpty()) all << i;
    // Passing every column as changed adds each matched column's original value to the key.
    const QVector<int> match = matchColumns(all);
    QVariantList binds;
    for (int i : match) binds << original.value(i);
    Statement& st = prepared(shapeOf(u'D', match), [&] {
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdentifier(table_), where(match));
    });
    st.bindAll(binds);
    st.step();
    // Deleted by both copies: what this one asked for is done.
    if (sqlite3_changes(db_) != 1 && (!hasKey() || keyExists(original))) conflict();
}

bool TableWriter::keyExists(const QVector<QVariant>& original) {
    // Binds the original key values, so a true result means the row still exists but no longer
    // matched the other terms.
    const QVector<int> keys = matchColumns({});
    QVariantList binds;
    for (int i : keys) binds << original.value(i);
    Statement& st = prepared(QStringLiteral("K") + shapeOf(u'K', keys), [&] {
        return QStringLiteral("SELECT 1 FROM %1 WHERE %2")
            .arg(quoteIdentifier(table_), where(keys));
    });
    st.bindAll(binds);
    const bool found = st.step();
    // Reset right away so the SELECT holds no read lock after answering.
    st.reset();
    return found;
}

QVector<QVariant> TableWriter::readBack(const QString& condition, const QVariantList& binds,
                                        QVector<QVariant> row) {
    QVector<int> targets;
    for (int i = 0; i < columns_.size(); ++i)
        if (!columns_[i].origin.isEmpty()) targets << i;
    if (targets.isEmpty()) return row;
    // The cache key is "R" plus the condition text; the selected columns are the same for every
    // call of one writer.
    Statement& st = prepared(QStringLiteral("R") + condition, [&] {
        QStringList names;
        for (int i : targets) names << quoteIdentifier(columns_[i].origin);
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(names.join(u','), quoteIdentifier(table_), condition);
    });
    st.bindAll(binds);
    // When no row matches, the row is returned as given.
    if (st.step()) {
        // Column k of the SELECT is the k-th table column, so it goes back to its place in the
        // row.
        for (int k = 0; k < targets.size(); ++k) row[targets[k]] = st.column(k);
    }
    st.reset();  // let go of the read cursor at once
    return row;
}

}  // namespace dal::detail
