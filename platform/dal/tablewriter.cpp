#include "dal/tablewriter.h"

#include <sqlcipher/sqlite3.h>

#include <QStringList>

#include "dal/dberror.h"
#include "dal/sqltokens.h"
#include "dal/statement.h"

namespace dal::detail {

namespace {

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
    if (isNull(v) || v.typeId() == QMetaType::QByteArray) return false;
    if (affinity == Affinity::Blob) return false;
    if (affinity == Affinity::Text) return isNumber(v);
    if (affinity == Affinity::Integer || affinity == Affinity::Numeric) return !isInteger(v);
    return v.typeId() != QMetaType::Double;  // Real
}

}  // namespace

Affinity affinityOf(const QString& declaredType) {
    const QString t = declaredType.toUpper();
    if (t.contains(u"INT")) return Affinity::Integer;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT")) return Affinity::Text;
    if (t.isEmpty() || t.contains(u"BLOB")) return Affinity::Blob;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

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
    if (table_.isEmpty())
        throw DbError(QStringLiteral("查询语句中没有可写回的表（FROM 之后的表名）"));
}

TableWriter::~TableWriter() = default;

Statement& TableWriter::prepared(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.insert(sql, std::make_shared<Statement>(db_, sql));
    Statement& st = **it;
    st.reset();
    return st;
}

bool TableWriter::hasKey() const {
    for (const WriteColumn& c : columns_)
        if (c.key && !c.origin.isEmpty()) return true;
    return false;
}

QVector<int> TableWriter::changedColumns(const QVector<QVariant>& original,
                                         const QVector<QVariant>& values) const {
    QVector<int> changed;
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].origin.isEmpty()) continue;
        if (!sameValue(original.value(i), values.value(i))) changed << i;
    }
    return changed;
}

QString TableWriter::where(const QVector<QVariant>& original, const QVector<int>& changed,
                           QVariantList& binds) const {
    QStringList terms;
    const bool keyed = hasKey();
    for (int i = 0; i < columns_.size(); ++i) {
        const WriteColumn& c = columns_[i];
        if (c.origin.isEmpty()) continue;
        // Without a key every original value identifies the row.
        if (keyed && !c.key && !changed.contains(i)) continue;
        terms << quoteIdentifier(c.origin) + QStringLiteral(" IS ?");
        binds << original.value(i);
    }
    if (terms.isEmpty()) throw DbError(QStringLiteral("无法确定要写回的记录：表 ") + table_);
    return terms.join(QStringLiteral(" AND "));
}

void TableWriter::conflict() const {
    throw ConflictError(QStringLiteral("保存失败：表 %1 中的记录已被其他用户或程序修改或删除。"
                                       "您的修改仍然保留，但尚未写入数据库。")
                            .arg(table_));
}

QVector<QVariant> TableWriter::insert(const QVector<QVariant>& values) {
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].origin.isEmpty() || isNull(values.value(i))) continue;
        names << quoteIdentifier(columns_[i].origin);
        marks << QStringLiteral("?");
        binds << values.value(i);
    }
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table_))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteIdentifier(table_), names.join(u','), marks.join(u','));
    Statement& st = prepared(sql);
    st.bindAll(binds);
    st.step();
    // Keys and column defaults exist only in the file; read the new row back.
    const QVariantList rowid{QVariant(qlonglong(sqlite3_last_insert_rowid(db_)))};
    return readBack(QStringLiteral("rowid=?"), rowid, values);
}

QVector<QVariant> TableWriter::update(const QVector<QVariant>& original,
                                      const QVector<QVariant>& values) {
    const QVector<int> changed = changedColumns(original, values);
    if (changed.isEmpty()) return values;
    QStringList sets;
    QVariantList binds;
    bool convert = false;
    for (int i : changed) {
        sets << quoteIdentifier(columns_[i].origin) + QStringLiteral("=?");
        binds << values.value(i);
        convert = convert || affinityMayConvert(values.value(i), columns_[i].affinity);
    }
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(quoteIdentifier(table_), sets.join(u',')) +
        where(original, changed, binds);
    Statement& st = prepared(sql);
    st.bindAll(binds);
    st.step();
    if (sqlite3_changes(db_) != 1) conflict();
    // The stored storage class decides later matches, so fetch it when the column may have
    // converted the value.
    if (!convert || !hasKey()) return values;
    QVariantList keyBinds;
    const QString keyWhere = where(values, {}, keyBinds);
    return readBack(keyWhere, keyBinds, values);
}

void TableWriter::remove(const QVector<QVariant>& original, const QVector<QVariant>& values) {
    QVariantList binds;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(quoteIdentifier(table_)) +
                        where(original, changedColumns(original, values), binds);
    Statement& st = prepared(sql);
    st.bindAll(binds);
    st.step();
    if (sqlite3_changes(db_) != 1) conflict();
}

QVector<QVariant> TableWriter::readBack(const QString& condition, const QVariantList& binds,
                                        QVector<QVariant> row) {
    QStringList names;
    QVector<int> targets;
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].origin.isEmpty()) continue;
        names << quoteIdentifier(columns_[i].origin);
        targets << i;
    }
    if (names.isEmpty()) return row;
    Statement& st = prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(names.join(u','), quoteIdentifier(table_), condition));
    st.bindAll(binds);
    if (st.step()) {
        for (int k = 0; k < targets.size(); ++k) row[targets[k]] = st.column(k);
    }
    st.reset();  // let go of the read cursor at once
    return row;
}

}  // namespace dal::detail
