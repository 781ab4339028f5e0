/*
 * Holds the rows of one SQL query in memory and lets them be browsed, filtered, edited and written
 * back to the table named after FROM. open() translates the Jet SQL, packs every row into one
 * compact buffer, and derives the fields from the table and from defineField. Rows become QVariant
 * lists only when edited. A current row, an edit buffer and a state drive editing: moving posts or
 * cancels the edit, post() writes at once under Optimistic or caches the row, and updateBatch
 * writes cached rows and deletions in one transaction. Signals keep views informed.
 */
#include "dal/query.h"

#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/jetdialect.h"
#include "dal/sqltokens.h"
#include "dal/statement.h"
#include "dal/tablewriter.h"

namespace dal {

using detail::sameValue;
using detail::Statement;
using detail::TableWriter;
using detail::WriteColumn;

namespace {

using Values = QVector<QVariant>;

// A row as the file handed it over, in one allocation: the number of fields (2 bytes), the width
// of an offset (1 byte: 2 when the row is under 64 KiB, else 4) and a spare byte; the offset of
// each field's payload from the start (one more for the end); each field's kind; then the
// payloads, each starting at an even offset: UTF-16 text, 8-byte numbers, blob bytes. A list of
// 100,000 rows costs about its text and one allocation a row, and dropping it one free a row;
// values become QVariants only when asked for.
namespace packed {

// OddBlob tells a blob of odd length from its padded even payload: its stored span is one byte
// longer than the blob.
enum Kind : quint8 { Null, Integer, Real, Text, Blob, OddBlob /* a blob with one pad byte */ };

// Where the payloads start for `count` fields and offsets of `width` bytes: even.
constexpr size_t headerSize(size_t count, size_t width) {
    // Four bytes of count, width and spare, then count+1 offsets and count kinds, rounded up to
    // even. Example: 3 fields with 2-byte offsets take 4 + 8 + 3 = 15 bytes, so payloads start at
    // 16; with 4-byte offsets, 23 rounds to 24.
    return (4 + width * (count + 1) + count + 1) & ~size_t(1);
}

inline int count(const unsigned char* p) {
    quint16 n;
    std::memcpy(&n, p, sizeof n);
    return n;
}
inline quint32 offset(const unsigned char* p, int i) {
    // The width byte chooses the offset size. Offset i+1 is where field i ends, so a NULL or empty
    // field has equal begin and end.
    if (p[2] == 2) {
        quint16 w;
        std::memcpy(&w, p + 4 + 2 * size_t(i), sizeof w);
        return w;
    }
    quint32 w;
    std::memcpy(&w, p + 4 + 4 * size_t(i), sizeof w);
    return w;
}
inline quint32 begin(const unsigned char* p, int i) {
    return offset(p, i);
}
inline quint32 end(const unsigned char* p, int i) {
    return offset(p, i + 1);
}
inline Kind kind(const unsigned char* p, int i) {
    // The kinds follow the count+1 offsets of the row's own width.
    return Kind(p[4 + size_t(p[2]) * size_t(count(p) + 1) + size_t(i)]);
}
inline bool inRange(const unsigned char* p, int i) {
    return i >= 0 && i < count(p);
}
inline QStringView text(const unsigned char* p, int i) {
    const quint32 b = begin(p, i);
    // Payloads start at even offsets, so UTF-16 text can be viewed in place, with half the byte
    // span as its length.
    return QStringView(reinterpret_cast<const char16_t*>(p + b), qsizetype(end(p, i) - b) / 2);
}

QVariant value(const unsigned char* p, int i) {
    if (!inRange(p, i)) return {};
    const quint32 b = begin(p, i);
    switch (kind(p, i)) {
        case Null:
            return {};
        case Integer: {
            // memcpy, because payloads start only at even offsets, not at offsets aligned for an
            // 8-byte number.
            qint64 n;
            std::memcpy(&n, p + b, sizeof n);
            return QVariant(qlonglong(n));
        }
        case Real: {
            double x;
            std::memcpy(&x, p + b, sizeof x);
            return QVariant(x);
        }
        case Text: {
            const QStringView t = text(p, i);
            // An empty text is an empty string, never a null one, as the statement gives it.
            return QVariant(t.isEmpty() ? QStringLiteral("") : t.toString());
        }
        case Blob:
        case OddBlob: {
            const qsizetype bytes = qsizetype(end(p, i) - b) - (kind(p, i) == OddBlob ? 1 : 0);
            // The engine gives no pointer for an empty blob: a null byte array, as before.
            return QVariant(bytes > 0 ? QByteArray(reinterpret_cast<const char*>(p + b), bytes)
                                      : QByteArray());
        }
    }
    return {};
}

// Owns one packed row.
class Row {
public:
    // Move-only owner of one malloc'd packed buffer, released with free. A default or moved-from
    // Row holds null and yields no values.
    Row() = default;
    explicit Row(unsigned char* p) : p_(p) {}
    Row(Row&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Row& operator=(Row&& other) noexcept {
        if (this != &other) {
            std::free(p_);
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    ~Row() { std::free(p_); }

    const unsigned char* data() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    Values values() const {
        Values out;
        if (!p_) return out;
        const int n = count(p_);
        out.reserve(n);
        for (int i = 0; i < n; ++i) out.append(value(p_, i));
        return out;
    }

private:
    unsigned char* p_ = nullptr;
};

// Packs the current row of a statement; its buffer is reused from row to row, so each row costs
// one allocation of exactly its size.
class Packer {
public:
    // Example with columns integer 7, text "ab" and NULL. With wide = 24, the integer sits at
    // 24–32 and the text at 32–36, and the NULL takes no bytes, so the payload ends at 36. The
    // narrow header is 16 bytes, so the row takes 36 − 24 + 16 = 28 bytes and its offsets become
    // 16, 24, 28, 28.
    Row read(sqlite3_stmt* st, int columns) {
        // Built with 4-byte offsets; narrowed when copied out.
        const size_t n = size_t(columns);
        const size_t kinds = 4 + 4 * (n + 1);
        const size_t wide = headerSize(n, 4);
        size_t at = wide;
        // Any grow may move the buffer, which is why positions are kept as numbers and every
        // pointer into buf_ is taken afresh after growing.
        grow(at);
        const quint16 count16 = quint16(columns);  // the engine allows far fewer columns
        std::memcpy(buf_.data(), &count16, 2);
        buf_[2] = 4;
        buf_[3] = 0;
        for (int i = 0; i < columns; ++i) {
            setWord(4 + 4 * size_t(i), quint32(at));
            Kind k = Null;
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: {
                    k = Integer;
                    const qint64 n = sqlite3_column_int64(st, i);
                    grow(at + 8);
                    std::memcpy(buf_.data() + at, &n, 8);
                    at += 8;
                    break;
                }
                case SQLITE_FLOAT: {
                    k = Real;
                    const double x = sqlite3_column_double(st, i);
                    grow(at + 8);
                    std::memcpy(buf_.data() + at, &x, 8);
                    at += 8;
                    break;
                }
                case SQLITE_TEXT: {
                    k = Text;
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    const int bytes = sqlite3_column_bytes(st, i);
                    if (bytes > 0) {
                        // UTF-8 never takes fewer bytes than UTF-16 takes code units.
                        grow(at + 2 * size_t(decoder_.requiredSpace(bytes)));
                        auto* out = reinterpret_cast<QChar*>(buf_.data() + at);
                        decoder_.resetState();  // each text starts afresh
                        const QChar* stop = decoder_.appendToBuffer(out, QByteArrayView(p, bytes));
                        // at advances by the UTF-16 units actually written, which may be fewer
                        // than were reserved.
                        at += 2 * size_t(stop - out);
                    }
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
                    const int bytes = sqlite3_column_bytes(st, i);
                    // An odd blob gets one pad byte so that the next payload starts at an even
                    // offset; the pad's value is never read.
                    k = bytes % 2 ? OddBlob : Blob;
                    grow(at + size_t(bytes) + 1);
                    if (bytes > 0) std::memcpy(buf_.data() + at, p, size_t(bytes));
                    at += size_t(bytes) + (bytes % 2);
                    break;
                }
                // NULL, and any type the engine does not name, keeps kind Null and gets no
                // payload.
                default:
                    break;
            }
            buf_[kinds + size_t(i)] = k;
        }
        setWord(4 + 4 * n, quint32(at));
        const size_t narrow = headerSize(n, 2);
        const size_t size = at - wide + narrow;
        // Past 0xFFFF bytes, 2-byte offsets could not hold the positions, so the row keeps the
        // 4-byte offsets it was built with.
        if (size > 0xFFFF) {
            auto* p = static_cast<unsigned char*>(std::malloc(at));
            if (!p) throw std::bad_alloc();
            std::memcpy(p, buf_.data(), at);
            return Row(p);
        }
        auto* p = static_cast<unsigned char*>(std::malloc(size));
        if (!p) throw std::bad_alloc();
        std::memcpy(p, buf_.data(), 4);
        p[2] = 2;
        for (size_t i = 0; i <= n; ++i) {
            quint32 w;
            std::memcpy(&w, buf_.data() + 4 + 4 * i, 4);
            // All payloads move by the same amount when the header shrinks, so each offset shifts
            // by wide − narrow.
            const auto w16 = quint16(w - wide + narrow);
            std::memcpy(p + 4 + 2 * i, &w16, 2);
        }
        p[narrow - 1] = 0;  // the pad byte, if any; the last kind otherwise
        std::memcpy(p + 4 + 2 * (n + 1), buf_.data() + kinds, n);
        std::memcpy(p + narrow, buf_.data() + wide, at - wide);
        return Row(p);
    }

private:
    void grow(size_t size) {
        // Growing at least twofold keeps the resizes few over a long text or many columns.
        if (buf_.size() < size) buf_.resize(std::max(size, 2 * buf_.size()));
    }
    void setWord(size_t at, quint32 w) { std::memcpy(buf_.data() + at, &w, 4); }

    std::vector<unsigned char> buf_;
    // Each text on its own, as QString::fromUtf8 reads it: a leading byte order mark is dropped,
    // bad bytes become replacement characters.
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

}  // namespace packed

// The values of a row once it was edited, inserted or written: as QVariants.
struct Live {
    // For an edited row, values and original start as the same packed values. For a new row,
    // values holds NULLs and original stays empty.
    Values values;
    Values original;  // as the file holds it; empty for a row not yet written
};

// A held row: either packed (unchanged since it was read; its values are also its original) or
// live. Rows are packed only when read; the few edited, inserted or written ones are live.
struct Row {
    // Inserted and Modified rows wait in pending for a batch write; an Unchanged row has nothing
    // to write.
    enum Status : quint8 { Unchanged, Inserted, Modified };
    packed::Row packed;
    std::unique_ptr<Live> live;
    Status status = Unchanged;
    bool matched = true;  // passed the row predicate when it last ran

    // A live row reads its list and a packed one its buffer; an index past either reads as NULL.
    QVariant value(int i) const {
        return live ? live->values.value(i) : packed::value(packed.data(), i);
    }
    Values values() const { return live ? live->values : packed.values(); }
    Values original() const { return live ? live->original : packed.values(); }
    QVariant originalValue(int i) const {
        return live ? live->original.value(i) : packed::value(packed.data(), i);
    }
    // The live values, made from the packed ones on first need.
    Live& makeLive() {
        if (!live) {
            Values v = packed.values();
            // Both lists share one copy of the values. The packed buffer is then freed, so from
            // now on the row is read only through live.
            live = std::make_unique<Live>(Live{v, v});
            packed = {};
        }
        return *live;
    }
};

bool isNull(const QVariant& v) {
    // An invalid QVariant (such as an index past the list) and a null one both count as NULL.
    return !v.isValid() || v.isNull();
}

}  // namespace

// A RowView reads either a live value list or a packed row; an index out of range reads as NULL.
bool RowView::isNull(int field) const {
    if (values_) return dal::isNull(values_->value(field));
    return !packed::inRange(packed_, field) || packed::kind(packed_, field) == packed::Null;
}

QVariant RowView::value(int field) const {
    return values_ ? values_->value(field) : packed::value(packed_, field);
}

// The returned view may point into the packed row, into the QString held in the list, or into
// holder. The caller must keep holder and the row unchanged while using it.
QStringView RowView::text(int field, QString& holder) const {
    if (!values_) {
        if (!packed::inRange(packed_, field)) return {};
        switch (packed::kind(packed_, field)) {
            case packed::Null:
                return {};
            case packed::Text:
                return packed::text(packed_, field);  // no copy: a view into the row
            default:
                holder = packed::value(packed_, field).toString();
                return holder;
        }
    }
    if (field < 0 || field >= values_->size()) return {};
    const QVariant& v = (*values_)[field];
    if (v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    if (dal::isNull(v)) return {};
    holder = v.toString();
    return holder;
}

namespace {

// Column facts of the write-back table, by lower-case name.
struct TableColumn {
    QString name;
    QString type;
    bool key = false;
};

QHash<QString, TableColumn> tableColumns(sqlite3* db, const QString& table, int* keyCount) {
    QHash<QString, TableColumn> out;
    *keyCount = 0;
    if (table.isEmpty()) return out;
    Statement st(db, QStringLiteral("PRAGMA table_info(") + detail::quoteIdentifier(table) + u')');
    while (st.step()) {
        TableColumn c{st.column(1).toString(), st.column(2).toString(), st.column(5).toInt() > 0};
        if (c.key) ++*keyCount;
        out.insert(c.name.toLower(), c);
    }
    return out;
}

// The first test that matches wins. "varchar(40)" is Text, "INTEGER" and "counter" are Integer,
// "DATETIME" is DateTime, "TEXT" and "memo" are Memo, and "double" is Real. An empty declaration,
// as for an expression's column, gives Text.
FieldType typeOf(const QString& declared) {
    const QString t = declared.toLower();
    if (t.contains(u"char")) return FieldType::Text;
    if (t.contains(u"int") || t.contains(u"counter")) return FieldType::Integer;
    if (t.contains(u"date") || t.contains(u"time")) return FieldType::DateTime;
    if (t.contains(u"text") || t.contains(u"memo") || t.contains(u"clob")) return FieldType::Memo;
    if (t.contains(u"real") || t.contains(u"floa") || t.contains(u"doub") ||
        t.contains(u"numeric") || t.contains(u"decimal"))
        return FieldType::Real;
    if (t.contains(u"blob")) return FieldType::Blob;
    return FieldType::Text;
}

// Reads the n of char(n), varchar(n) and nchar(n): "varchar( 40 )" gives 40. A type with no char
// length gives 0, meaning no limit.
int sizeOf(const QString& declared) {
    static const QRegularExpression re(QStringLiteral("char\\s*\\(\\s*(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A date format in the classic "YYYY-MM-DD hh:nn:ss" notation as a Qt format.
QString qtDateFormat(const QString& format) {
    // Each run of one letter is translated as a whole, and m after an hour means minutes. Example:
    // "YYYY-MM-DD hh:mm" gives "yyyy-MM-dd HH:mm", and "DD.MM.YY" gives "dd.MM.yy".
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c) ++run;
        switch (c.unicode()) {
            case 'y':
                out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case 'm':
                out += afterHour ? QStringLiteral("mm") : QString(run, u'M');
                break;
            case 'd':
                out += QString(qMin(run, 4), u'd');
                break;
            case 'h':
                out += QStringLiteral("HH");
                afterHour = true;
                break;
            case 'n':
                out += QStringLiteral("mm");
                break;
            case 's':
                out += QStringLiteral("ss");
                break;
            default:
                out += format.mid(i, run);
        }
        // The hour context survives only h, ":", blanks and m; any other character, such as n, s,
        // d or "-", ends it.
        if (c != u'h' && c != u':' && c != u' ' && c != u'm') afterHour = false;
        i += run;
    }
    return out;
}

QDateTime parseStoredDate(const QString& text) {
    // The first format that parses wins. Fractional seconds, a missing second and a missing time
    // are tried after the common "yyyy-MM-dd HH:mm:ss".
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                          "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid()) return dt;
    }
    return {};
}

}  // namespace

// The query's whole state. rows holds every row that was read or appended. visible holds the
// indices of the shown rows in ascending order, which the binary searches of visibleHeld and
// visibleRowOfHeld depend on. current is an index into visible, or -1 for none.
struct Query::Private {
    Query* q;
    Connection* conn = nullptr;
    QString sql;
    QVariantList params;
    LockType lockType = LockType::Optimistic;
    QHash<QString, FieldDef> defined;  // by lower-case name

    bool active = false;
    DataSetState state = DataSetState::Inactive;
    QVector<FieldDef> fields;
    QHash<QString, int> fieldByName;  // lower-case name -> index
    QString table;
    QVector<WriteColumn> writeColumns;

    std::vector<Row> rows;     // every row, hidden ones too
    std::vector<int> visible;  // indices into rows, in order
    std::vector<Row> deleted;  // cached deletions (BatchOptimistic)
    // Indices into rows of the rows whose status is not Unchanged, ascending: a save finds its
    // work without a pass over every row.
    std::vector<int> pending;
    // Versions for the remembered answer of isNumbered: a row removed or the list read again
    // moves `structure`, a changed value of a field moves that field's entry. All come from one
    // clock, so a version never comes back.
    quint64 clock = 0;
    quint64 structure = 0;
    std::vector<quint64> fieldVersions;
    struct Numbered {
        // -2 matches no field index, not even the -1 that means "no key field", so the first
        // isNumbered call always computes.
        int key = -2, number = -2;
        quint64 structure = 0, keyVersion = 0, numberVersion = 0;
        bool result = false;
    };
    mutable Numbered numbered;
    int current = -1;
    bool eof = true;

    Values buffer;                // the edit buffer while editing or inserting
    bool insertTouched = false;   // a value of the row being inserted was set
    bool updatingRecord = false;  // the controls are handing over their pending text

    QString filterText;
    QString filterField;
    bool filtered = false;
    // The nesting count of disableControls; any value above zero silences the row and reset
    // signals.
    int disabled = 0;

    RowPredicate predicate;
    bool predicateSuspended = false;

    bool notify() const { return disabled == 0; }

    void requireOpen() const {
        if (!active) throw DbError(ErrorKind::QueryClosed);
    }
    bool editing() const { return state == DataSetState::Edit || state == DataSetState::Insert; }
    Row& rowAt(int visibleRow) { return rows[size_t(visible[size_t(visibleRow)])]; }
    const Row& rowAt(int visibleRow) const { return rows[size_t(visible[size_t(visibleRow)])]; }
    int count() const { return int(visible.size()); }

    void setState(DataSetState s) {
        if (state == s) return;
        state = s;
        emit q->stateChanged(s);
    }
    void moveTo(int row) {
        current = row;
        if (notify()) emit q->currentRowChanged(row);
    }

    void readFields(Statement& st);
    void applyFilter();
    void runPredicate();
    bool passesFilter(const Row& r, int fi) const;
    int filterIndex() const { return fieldByName.value(filterField.toLower(), -1); }
    // Status bookkeeping: keeps `pending` in step with the rows' status.
    void setStatus(int index, Row::Status status);
    // The row's values become `values`; every field whose value differs gets a new version.
    void storeValues(Row& row, Values values);
    // Moves structure to a fresh clock value, which voids the remembered isNumbered answer.
    void restructured() { structure = ++clock; }
    bool visibleHeld(int index) const {
        return std::binary_search(visible.begin(), visible.end(), index);
    }
    void writeBatch(const std::vector<int>& rowsToWrite);
    QVariant normalize(const FieldDef& f, const QVariant& v) const;
    // Drops a row; keepAsDeleted moves it to the cached deletions instead.
    void removeVisible(int visibleRow, bool keepAsDeleted = false);
    // Leaves an edit before a move: posts a modified row, drops an untouched one.
    void checkBrowseMode();
    TableWriter writer() const { return TableWriter(conn->handle(), table, writeColumns); }
    static RowView viewOf(const Row& r) {
        return r.live ? RowView(&r.live->values, nullptr) : RowView(nullptr, r.packed.data());
    }
    // sameValue(r.value(fi), v), without making a string of a packed text.
    static bool holds(const Row& r, int fi, const QVariant& v);
};

bool Query::Private::holds(const Row& r, int fi, const QVariant& v) {
    // A packed text is compared in place with a QString value; every other case goes through
    // sameValue on the QVariant.
    if (!r.live && v.typeId() == QMetaType::QString && !isNull(v) &&
        packed::inRange(r.packed.data(), fi) && packed::kind(r.packed.data(), fi) == packed::Text)
        return packed::text(r.packed.data(), fi) == *static_cast<const QString*>(v.constData());
    return sameValue(r.value(fi), v);
}

// Runs before any row is read, so the field list describes the statement's columns. A column can
// be written only when the engine names its origin column in the write-back table. A column from
// another table, or an expression, stays read-only.
void Query::Private::readFields(Statement& st) {
    int keyCount = 0;
    const QHash<QString, TableColumn> columns = tableColumns(conn->handle(), table, &keyCount);
    fields.clear();
    fieldByName.clear();
    writeColumns.clear();
    for (int i = 0; i < st.columnCount(); ++i) {
        FieldDef f;
        f.name = st.columnName(i);
        const char* origin = sqlite3_column_origin_name(st.handle(), i);
        const char* from = sqlite3_column_table_name(st.handle(), i);
        WriteColumn wc;
        const bool fromTable =
            origin && from && QString::fromUtf8(from).compare(table, Qt::CaseInsensitive) == 0;
        const TableColumn* tc = nullptr;
        if (fromTable) {
            const auto it = columns.find(QString::fromUtf8(origin).toLower());
            if (it != columns.end()) tc = &it.value();
        }
        const QString declared = tc ? tc->type : st.columnDeclType(i);
        f.type = typeOf(declared);
        f.size = f.type == FieldType::Text ? sizeOf(declared) : 0;
        if (tc) {
            wc.origin = tc->name;
            wc.affinity = detail::affinityOf(tc->type);
            wc.key = tc->key;
            f.primaryKey = tc->key;
            f.readOnly = tc->key;
            // Only a lone INTEGER key stands for the engine's row id and is numbered by it, so
            // only then is the field auto-increment. A compound key or a key of another type is
            // not.
            f.autoIncrement =
                tc->key && keyCount == 1 && tc->type.compare(u"integer", Qt::CaseInsensitive) == 0;
        } else {
            f.readOnly = true;  // an expression or another table's column cannot be written back
        }
        // The owner's settings win over what the table says.
        const auto def = defined.constFind(f.name.toLower());
        if (def != defined.constEnd()) {
            const FieldDef& d = *def;
            if (!d.label.isEmpty()) f.label = d.label;
            if (d.displayWidth > 0) f.displayWidth = d.displayWidth;
            if (!d.displayFormat.isEmpty()) f.displayFormat = d.displayFormat;
            if (d.size > 0) f.size = d.size;
            if (d.getText) f.getText = d.getText;
            if (d.masked) f.masked = d.masked;
            // Text is FieldDef's default type, so only another type counts as the owner's choice.
            // The flags are combined with or, so a definition can add read-only but never clear a
            // key's.
            if (d.type != FieldType::Text) f.type = d.type;
            f.readOnly = f.readOnly || d.readOnly;
            f.autoIncrement = f.autoIncrement || d.autoIncrement;
            f.primaryKey = f.primaryKey || d.primaryKey;
            f.derived = f.derived || d.derived;
        }
        wc.matched = !f.derived;
        // The index recorded equals the field's position, because fields grows right after.
        fieldByName.insert(f.name.toLower(), fields.size());
        fields.push_back(f);
        writeColumns.push_back(wc);
    }
}

// A row passes when the field holds a non-empty text. NULL and "" fail, while any number passes, 0
// included, since it reads as "0". fi < 0 means there is no filter field.
bool Query::Private::passesFilter(const Row& r, int fi) const {
    if (fi < 0) return true;
    if (r.live) {
        if (fi >= r.live->values.size()) return false;
        const QVariant& v = r.live->values[fi];
        return !isNull(v) && !v.toString().isEmpty();
    }
    const unsigned char* p = r.packed.data();
    if (!packed::inRange(p, fi)) return false;
    switch (packed::kind(p, fi)) {
        case packed::Null:
            return false;
        case packed::Text:
            return !packed::text(p, fi).isEmpty();
        default:
            return !packed::value(p, fi).toString().isEmpty();
    }
}

void Query::Private::applyFilter() {
    visible.clear();
    visible.reserve(rows.size());
    // visible is rebuilt in the order of rows, so it stays ascending. The predicate's matched
    // flags are used as they stand and are not recomputed here.
    const bool on = filtered && !filterField.isEmpty();
    const bool view = predicate && !predicateSuspended;
    const int fi = on ? filterIndex() : -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if ((!on || passesFilter(rows[i], fi)) && (!view || rows[i].matched))
            visible.push_back(int(i));
}

// pending changes only when a row crosses between Unchanged and a cached status; a change from
// Inserted to Modified keeps its entry. lower_bound keeps pending ascending.
void Query::Private::setStatus(int index, Row::Status status) {
    Row& r = rows[size_t(index)];
    if (r.status == status) return;
    const bool was = r.status != Row::Unchanged;
    r.status = status;
    if (was == (status != Row::Unchanged)) return;
    const auto at = std::lower_bound(pending.begin(), pending.end(), index);
    if (was)
        pending.erase(at);
    else
        pending.insert(at, index);
}

void Query::Private::storeValues(Row& row, Values values) {
    Live& live = row.makeLive();
    // The same list (a write that handed back what it was given) changes nothing.
    if (values.constData() == live.values.constData() && values.size() == live.values.size())
        return;
    // Each field whose value differs gets a fresh clock value, so isNumbered sees the change. Only
    // fields that have a version are compared.
    for (int i = 0; i < values.size() && size_t(i) < fieldVersions.size(); ++i)
        if (!sameValue(live.values.value(i), values[i])) fieldVersions[size_t(i)] = ++clock;
    live.values = std::move(values);
}

void Query::Private::runPredicate() {
    // Every held row is tested, hidden ones too; without a predicate every row matches. The
    // matched flags change only here, which runs at open and in setRowPredicate.
    for (Row& r : rows) r.matched = !predicate || predicate(viewOf(r));
}

// Turns a value into what the field stores, or throws for one it cannot hold. Blank text means
// NULL for numbers and dates. For an Integer field, " 42 " gives 42 and "4.5" throws NotInteger. A
// QDateTime becomes "yyyy-MM-dd HH:mm:ss" text.
QVariant Query::Private::normalize(const FieldDef& f, const QVariant& v) const {
    if (isNull(v)) return {};
    switch (f.type) {
        case FieldType::Integer: {
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString().trimmed();
                if (s.isEmpty()) return {};
                bool ok = false;
                const qlonglong n = s.toLongLong(&ok);
                if (!ok) throw DbError(ErrorKind::NotInteger, f.title());
                return QVariant(n);
            }
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            if (!ok) throw DbError(ErrorKind::NotInteger, f.title());
            return QVariant(n);
        }
        case FieldType::Real: {
            if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return {};
            bool ok = false;
            const double x = v.toDouble(&ok);
            // Text goes through QVariant's conversion, and text that is not a number throws
            // NotNumber.
            if (!ok) throw DbError(ErrorKind::NotNumber, f.title());
            return QVariant(x);
        }
        case FieldType::DateTime:
            if (v.typeId() == QMetaType::QDateTime)
                return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (v.typeId() == QMetaType::QDate)
                return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return {};
            // Date text other than blank is kept as given, without being checked as a date.
            return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
        case FieldType::Blob:
            return v.toByteArray();
        case FieldType::Text:
        case FieldType::Memo:
            return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    }
    return v;
}

// The order matters. The row leaves pending while its index still names it, and only then do the
// higher held indices in visible and pending shift down by one. A row kept as deleted is moved out
// first and keeps its status and values.
void Query::Private::removeVisible(int visibleRow, bool keepAsDeleted) {
    const int index = visible[size_t(visibleRow)];
    if (notify()) emit q->rowAboutToBeRemoved(visibleRow);  // views still read the row here
    if (keepAsDeleted) deleted.push_back(std::move(rows[size_t(index)]));
    setStatus(index, Row::Unchanged);
    rows.erase(rows.begin() + index);
    visible.erase(visible.begin() + visibleRow);
    for (int& i : visible)
        if (i > index) --i;
    for (int& i : pending)
        if (i > index) --i;
    restructured();
    if (notify()) emit q->rowRemoved(visibleRow);
}

// updateRecord runs first, so the controls' pending text counts as a change. A new row with any
// value set is posted even when its values are all blank. A post that throws stops the move and
// leaves the edit as it was.
void Query::Private::checkBrowseMode() {
    q->updateRecord();
    if (!editing()) return;
    if (q->isModified() || (state == DataSetState::Insert && insertTouched))
        q->post();
    else
        q->cancel();
}

Query::Query(Connection* connection, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->q = this;
    d->conn = connection;
}

Query::~Query() = default;

void Query::setConnection(Connection* connection) {
    d->conn = connection;
}
Connection* Query::connection() const {
    return d->conn;
}

// Stored only: a query that is already open keeps its rows until it is closed and opened again.
void Query::setSql(const QString& sql, const QVariantList& params) {
    d->sql = sql;
    d->params = params;
}
QString Query::sql() const {
    return d->sql;
}
void Query::setLockType(LockType type) {
    d->lockType = type;
}
LockType Query::lockType() const {
    return d->lockType;
}

// A later definition with the same name, in any letter case, replaces the earlier one; it takes
// effect at the next open.
void Query::defineField(const FieldDef& def) {
    d->defined.insert(def.name.toLower(), def);
}

// active is set only at the end, so a statement error or a failed check leaves the query closed.
// The predicate runs before showFilteredRows, because the shown list is built from its matched
// flags.
void Query::open() {
    if (d->active) return;
    if (!d->conn || !d->conn->isOpen()) throw DbError(ErrorKind::NotConnected);
    const QString translated = translateJet(d->sql);
    std::vector<Row> rows;
    {
        Statement st(d->conn->handle(), translated);
        st.bindAll(d->params);
        // readFields needs the write-back table before it judges any column.
        d->table = detail::tableAfterFrom(translated);
        d->readFields(st);
        const int columns = st.columnCount();
        rows.reserve(1024);
        packed::Packer packer;
        while (st.step()) {
            Row r;
            r.packed = packer.read(st.handle(), columns);
            rows.push_back(std::move(r));
        }
    }  // the statement is finished here, so it holds no read lock
    // Checked only now, once the field list exists; on failure the query stays closed.
    if (d->filtered && !d->filterField.isEmpty() && fieldIndex(d->filterField) < 0)
        throw DbError(ErrorKind::FilterFieldMissing, d->filterField);
    d->rows = std::move(rows);
    d->deleted.clear();
    d->pending.clear();
    // One clock value serves all fields at first, and any later change moves past it.
    d->fieldVersions.assign(size_t(d->fields.size()), ++d->clock);
    d->restructured();
    d->buffer.clear();
    d->active = true;
    d->runPredicate();
    showFilteredRows();
    d->setState(DataSetState::Browse);
}

// updateRecord comes first, so beforeClose sees what the controls hold. Cached rows and deletions
// that were not written are dropped along with the rows.
void Query::close() {
    if (!d->active) return;
    updateRecord();
    if (beforeClose) beforeClose(*this);  // may throw: the query then stays open, untouched
    d->rows.clear();
    d->visible.clear();
    d->deleted.clear();
    d->pending.clear();
    d->restructured();
    d->buffer.clear();
    d->active = false;
    d->current = -1;
    d->eof = true;
    if (d->notify()) {
        emit dataReset();
        emit currentRowChanged(-1);
    }
    d->setState(DataSetState::Inactive);
}

bool Query::isOpen() const {
    return d->active;
}
DataSetState Query::state() const {
    return d->state;
}

bool Query::isEditing() const {
    return d->editing();
}

int Query::fieldCount() const {
    return d->fields.size();
}
const FieldDef& Query::field(int index) const {
    if (index < 0 || index >= d->fields.size())
        throw DbError(ErrorKind::FieldIndex, {}, {}, 0, {index});
    return d->fields[index];
}
int Query::fieldIndex(const QString& name) const {
    return d->fieldByName.value(name.toLower(), -1);
}

int Query::recordCount() const {
    return d->count();
}
bool Query::isEmpty() const {
    return d->count() == 0;
}
int Query::currentRow() const {
    return d->current;
}

// The call is ignored when the query is closed, for the current row, and for a row out of range.
// Leaving the row posts or cancels its edit. When that drops an untouched new row, the count
// shrinks, so a target after it shifts up by one and is kept within the rows left.
void Query::setCurrentRow(int row) {
    if (!d->active || row == d->current) return;
    if (row < 0 || row >= d->count()) return;
    const int before = d->count();
    const int leaving = d->current;
    d->checkBrowseMode();
    // Dropping an untouched new row above the target shifts it up by one.
    if (d->count() < before && leaving >= 0 && leaving < row) --row;
    if (row >= d->count()) row = d->count() - 1;
    d->eof = row < 0;
    // Announced only when the index changes, since cancelling a new row may already have moved the
    // cursor.
    if (row != d->current) d->moveTo(row);
}

void Query::first() {
    if (!d->active) return;
    d->checkBrowseMode();
    d->eof = d->count() == 0;
    const int row = d->count() > 0 ? 0 : -1;
    if (row != d->current) d->moveTo(row);
}

// At the last row, next() sets eof and stays, so "first(); while (!eof()) { ...; next(); }" visits
// each shown row once.
void Query::next() {
    if (!d->active) return;
    d->checkBrowseMode();
    if (d->current + 1 < d->count()) {
        d->eof = false;
        d->moveTo(d->current + 1);
    } else {
        d->eof = true;
    }
}

void Query::prior() {
    if (!d->active) return;
    d->checkBrowseMode();
    d->eof = d->count() == 0;
    // At the first row, prior() stays put; eof is true only for an empty list.
    if (d->current > 0) d->moveTo(d->current - 1);
}

void Query::last() {
    if (!d->active) return;
    d->checkBrowseMode();
    d->eof = d->count() == 0;
    const int row = d->count() - 1;
    if (row != d->current) d->moveTo(row);
}

// Also true when the query is closed or the shown list is empty, whatever the last move did.
bool Query::eof() const {
    return !d->active || d->eof || d->count() == 0;
}

// The value is normalized as setValue would store it; for an Integer field, text "42" becomes 42.
// A value the field cannot hold finds nothing and leaves the edit untouched. The search runs over
// the shown rows from the top and stops at the first match.
bool Query::locate(const QString& fieldName, const QVariant& value) {
    d->requireOpen();
    const int fi = fieldIndex(fieldName);
    if (fi < 0) throw DbError(ErrorKind::FieldMissing, fieldName);
    QVariant wanted;
    try {
        wanted = d->normalize(d->fields[fi], value);
    } catch (const DbError&) {
        return false;  // a value the field cannot hold matches no row
    }
    // Runs after the edit is posted, so the rows searched hold what the user typed.
    d->checkBrowseMode();
    for (int r = 0; r < d->count(); ++r) {
        if (Private::holds(d->rowAt(r), fi, wanted)) {
            d->eof = false;
            if (r != d->current) d->moveTo(r);
            return true;
        }
    }
    return false;
}

QVariant Query::value(const QString& fieldName) const {
    const int fi = fieldIndex(fieldName);
    if (fi < 0) throw DbError(ErrorKind::FieldMissing, fieldName);
    if (!d->active || d->current < 0) return {};
    return value(d->current, fi);
}

QVariant Query::value(int row, int fi) const {
    if (!d->active || row < 0 || row >= d->count() || fi < 0 || fi >= d->fields.size()) return {};
    // While editing, the current row reads from the buffer, so unposted edits show at once.
    if (row == d->current && d->editing()) return d->buffer.value(fi);
    return d->rowAt(row).value(fi);
}

// The text is chosen in this order: the field's getText, which also receives NULL; then empty for
// NULL; then, for a DateTime with displayFormat, the stored date reformatted. Stored text that
// does not parse shows as stored. A double shows 15 significant digits, so 0.1 + 0.2 shows as 0.3.
QString Query::displayText(int row, int fi) const {
    if (fi < 0 || fi >= d->fields.size()) return {};
    const FieldDef& f = d->fields[fi];
    const QVariant v = value(row, fi);
    if (f.getText) return f.getText(v);
    if (isNull(v)) return {};
    if (f.type == FieldType::DateTime && !f.displayFormat.isEmpty()) {
        const QDateTime dt = parseStoredDate(v.toString());
        if (dt.isValid()) return dt.toString(qtDateFormat(f.displayFormat));
    }
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString Query::text(const QString& fieldName) const {
    const int fi = fieldIndex(fieldName);
    if (fi < 0) throw DbError(ErrorKind::FieldMissing, fieldName);
    return displayText(d->current, fi);
}

void Query::setValue(const QString& fieldName, const QVariant& value) {
    const int fi = fieldIndex(fieldName);
    if (fi < 0) throw DbError(ErrorKind::FieldMissing, fieldName);
    setValue(fi, value);
}

// All checks run before anything changes: read-only, a value the type cannot take, and a text
// longer than size, counted in UTF-16 units of the normalized text. Outside an edit, a value the
// row already holds starts no edit; otherwise edit() starts one, or starts a new row when none is
// current.
void Query::setValue(int fi, const QVariant& value) {
    d->requireOpen();
    if (fi < 0 || fi >= d->fields.size()) throw DbError(ErrorKind::FieldIndex, {}, {}, 0, {fi});
    const FieldDef& f = d->fields[fi];
    if (f.readOnly) throw DbError(ErrorKind::FieldReadOnly, f.title());
    const QVariant v = d->normalize(f, value);
    if (f.size > 0 && (f.type == FieldType::Text || f.type == FieldType::Memo) && !isNull(v) &&
        v.toString().size() > f.size) {
        throw DbError(ErrorKind::TooLong, f.title(), {}, 0, {f.size});
    }
    if (!d->editing()) {
        if (d->current >= 0 && Private::holds(d->rowAt(d->current), fi, v)) return;
        edit();
    }
    if (sameValue(d->buffer[fi], v)) return;
    d->buffer[fi] = v;
    // insertTouched is what makes checkBrowseMode post a new row rather than drop it.
    if (d->state == DataSetState::Insert) d->insertTouched = true;
    if (d->notify()) emit rowChanged(d->current);
}

// The new row goes to the end of rows and visible, which keeps visible ascending. It is shown
// without being tested against the filter; the next rebuild of the shown list tests it like any
// other row. It is pending as Inserted from the start, and its original stays empty.
void Query::append() {
    d->requireOpen();
    d->checkBrowseMode();
    Row r;
    r.live = std::make_unique<Live>();
    r.live->values = Values(d->fields.size());
    d->rows.push_back(std::move(r));
    d->setStatus(int(d->rows.size()) - 1, Row::Inserted);
    d->visible.push_back(int(d->rows.size()) - 1);
    const int row = d->count() - 1;
    d->buffer = Values(d->fields.size());
    d->insertTouched = false;
    d->eof = false;
    // current is set directly, so rowsAppended reaches views before currentRowChanged.
    d->current = row;
    if (d->notify()) {
        emit rowsAppended(row, row);
        emit currentRowChanged(row);
    }
    d->setState(DataSetState::Insert);
}

void Query::edit() {
    d->requireOpen();
    if (d->editing()) return;
    if (d->count() == 0 || d->current < 0) {
        append();  // editing an empty dataset starts a new row
        return;
    }
    // The row's values are made once and shared with the buffer, so a changed row keeps one
    // string per unchanged text (as before), and a write compares them by reference.
    d->buffer = d->rowAt(d->current).makeLive().values;
    d->setState(DataSetState::Edit);
}

// A throw from beforePost leaves the edit open. Under Optimistic, the write, afterWrite and the
// commit all come before the cache changes, so a failing write or hook leaves the row and the
// buffer as they were. Under other lock types the values go only into the cache, and the row waits
// in pending.
void Query::post() {
    if (!d->active) return;
    updateRecord();
    if (!d->editing()) return;
    if (beforePost) beforePost(*this);
    const int index = d->visible[size_t(d->current)];
    Row& row = d->rows[size_t(index)];
    if (d->state == DataSetState::Edit) {
        bool changed = false;
        // An edit that sets each field back to what the row holds writes nothing.
        for (int i = 0; i < d->buffer.size() && !changed; ++i)
            changed = !Private::holds(row, i, d->buffer[i]);
        if (changed) {
            if (d->lockType == LockType::Optimistic) {
                Transaction tx(*d->conn);
                Values stored = d->writer().update(row.original(), d->buffer);
                if (afterWrite) afterWrite(*this);
                tx.commit();
                d->storeValues(row, stored);
                row.live->original = stored;
            } else {
                d->storeValues(row, d->buffer);
                // A cached new row stays Inserted after further edits, so the batch inserts it
                // rather than updating a row the file does not have.
                if (row.status == Row::Unchanged) d->setStatus(index, Row::Modified);
            }
        }
    } else {
        if (d->lockType == LockType::Optimistic) {
            Transaction tx(*d->conn);
            Values stored = d->writer().insert(d->buffer);
            if (afterWrite) afterWrite(*this);
            tx.commit();
            d->storeValues(row, stored);
            row.live->original = stored;
            // Written and read back, the row has nothing more to write, so it leaves pending.
            d->setStatus(index, Row::Unchanged);
        } else {
            d->storeValues(row, d->buffer);
            d->setStatus(index, Row::Inserted);
        }
    }
    d->buffer.clear();
    d->insertTouched = false;
    d->setState(DataSetState::Browse);
    if (d->notify()) emit rowChanged(d->current);
}

// A new row is dropped and the cursor moves to the row now in its place, or to the last:
// cancelling the new row at 5 of 6 rows moves to 4. An edit of a stored row only discards the
// buffer.
void Query::cancel() {
    if (!d->active || !d->editing()) return;
    const bool inserting = d->state == DataSetState::Insert;
    d->buffer.clear();
    d->insertTouched = false;
    d->state = DataSetState::Browse;  // announced below, once the rows are consistent
    if (inserting) {
        const int row = d->current;
        d->removeVisible(row);
        const int next = qMin(row, d->count() - 1);
        d->eof = next < 0;
        d->moveTo(next);
    } else if (d->notify()) {
        emit rowChanged(d->current);
    }
    emit stateChanged(DataSetState::Browse);
}

// A row being inserted is only cancelled. An edit of a stored row is cancelled, and then the row
// is removed. Under Optimistic the row is deleted in the file at once, and a throw leaves the
// cache as it was. Otherwise the row joins the cached deletions, unless it exists only in the
// cache.
void Query::remove() {
    d->requireOpen();
    if (d->state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (d->state == DataSetState::Edit) cancel();
    if (d->current < 0 || d->count() == 0) return;
    Row& row = d->rowAt(d->current);
    bool keep = false;
    if (d->lockType == LockType::Optimistic) {
        d->writer().remove(row.original(), row.values());
    } else if (row.status != Row::Inserted) {
        keep = true;  // a row only inserted in the cache is simply dropped
    }
    const int at = d->current;
    d->removeVisible(at, keep);
    const int next = qMin(at, d->count() - 1);
    d->eof = next < 0;
    d->current = -2;  // force the announcement even when the index stays the same
    d->moveTo(next);
}

// updatingRecord keeps a handler that posts or moves, and so calls back here, from asking again.
// It is reset even when a handler throws.
void Query::updateRecord() {
    if (!d->active || d->updatingRecord) return;
    d->updatingRecord = true;
    try {
        emit updateRecordRequested();
    } catch (...) {
        d->updatingRecord = false;
        throw;
    }
    d->updatingRecord = false;
}

// A new row counts as modified once any value is set. An edit counts only when some buffer value
// differs from what the row holds.
bool Query::isModified() const {
    if (!d->active) return false;
    if (d->state == DataSetState::Insert) return d->insertTouched;
    if (d->state != DataSetState::Edit) return false;
    const Row& row = d->rowAt(d->current);
    for (int i = 0; i < d->buffer.size(); ++i)
        if (!Private::holds(row, i, d->buffer[i])) return true;
    return false;
}

// Only the pending rows shown now are written, together with every cached deletion. Rows the
// filter hides stay pending for a later batch.
void Query::updateBatch() {
    d->requireOpen();
    d->checkBrowseMode();
    std::vector<int> rowsToWrite;  // the visible inserted and changed rows
    for (int index : d->pending)
        if (d->visibleHeld(index)) rowsToWrite.push_back(index);
    d->writeBatch(rowsToWrite);
}

// Writes every pending row, shown or hidden, whose requiredField holds a non-empty text, judged as
// in passesFilter; -1 takes them all. Rows whose required field is empty stay pending.
void Query::updateBatch(int requiredField) {
    d->requireOpen();
    d->checkBrowseMode();
    std::vector<int> rowsToWrite;
    for (int index : d->pending)
        if (d->passesFilter(d->rows[size_t(index)], requiredField)) rowsToWrite.push_back(index);
    d->writeBatch(rowsToWrite);
}

// True when a batch with the same requiredField would write something: any deletion, or a pending
// row that passes.
bool Query::hasCachedWrites(int requiredField) const {
    if (!d->deleted.empty()) return true;
    for (int index : d->pending)
        if (d->passesFilter(d->rows[size_t(index)], requiredField)) return true;
    return false;
}

// True when the rows with a non-empty key field (every row for keyField -1) hold 1, 2, 3... in the
// number field, in held order, hidden rows included. Example: numbers 1, 2, 4 fail at the third.
// The answer is remembered together with the fields and versions it came from, and is reused until
// one of them moves.
bool Query::isNumbered(int keyField, int numberField) const {
    if (!d->active || numberField < 0 || numberField >= d->fields.size() ||
        keyField >= d->fields.size())
        return false;
    Private::Numbered& n = d->numbered;
    const quint64 keyVersion = keyField >= 0 ? d->fieldVersions[size_t(keyField)] : 0;
    const quint64 numberVersion = d->fieldVersions[size_t(numberField)];
    if (n.key == keyField && n.number == numberField && n.structure == d->structure &&
        n.keyVersion == keyVersion && n.numberVersion == numberVersion)
        return n.result;
    qint64 expected = 1;
    bool result = true;
    for (const Row& r : d->rows) {
        if (!d->passesFilter(r, keyField)) continue;
        const QVariant v = r.value(numberField);
        if (isNull(v) || v.toLongLong() != expected) {
            result = false;
            break;
        }
        ++expected;
    }
    n = {keyField, numberField, d->structure, keyVersion, numberVersion, result};
    return result;
}

// Deletions go first, then the rows in ascending held order. stored[k] holds what the writer
// handed back for rowsToWrite[k].
void Query::Private::writeBatch(const std::vector<int>& rowsToWrite) {
    if (rowsToWrite.empty() && deleted.empty()) return;

    // Everything is written and read back first; the cache changes only after the commit, so
    // any failure leaves each row exactly as it was, ready for another try.
    std::vector<Values> stored;
    stored.reserve(rowsToWrite.size());
    {
        Transaction tx(*conn);
        TableWriter writer = this->writer();
        // Every conflicting row is found before giving up, so the user learns all of them at
        // once; the transaction is rolled back then.
        QVector<Values> conflicts;
        std::optional<ConflictError> firstConflict;
        // A conflict is recorded and the loop goes on. Any other error ends the batch: it is
        // rethrown unchanged when no conflict came before, or else reported as a ConflictError
        // carrying the rows found so far. Leaving the block destroys tx, which rolls back.
        const auto attempt = [&](const Row& r, auto write) {
            try {
                write();
            } catch (const ConflictError& error) {
                if (!firstConflict) firstConflict = error;
                conflicts.append(r.values());
            } catch (const DbError&) {
                // The first failure decides; conflicts found before it are reported.
                if (conflicts.isEmpty()) throw;
                throw ConflictError(*firstConflict, conflicts);
            }
        };
        for (const Row& r : deleted) attempt(r, [&] { writer.remove(r.original(), r.values()); });
        for (int index : rowsToWrite) {
            const Row& r = rows[size_t(index)];
            // A row with a cached change is always live.
            const Live& live = *r.live;
            attempt(r, [&] {
                stored.push_back(r.status == Row::Inserted
                                     ? writer.insert(live.values)
                                     : writer.update(live.original, live.values));
            });
        }
        if (!conflicts.isEmpty()) throw ConflictError(*firstConflict, conflicts);
        tx.commit();
    }
    deleted.clear();
    // Statuses are set directly rather than through setStatus, and pending is pruned in one pass
    // below.
    for (size_t k = 0; k < rowsToWrite.size(); ++k) {
        Row& r = rows[size_t(rowsToWrite[k])];
        storeValues(r, std::move(stored[k]));
        // original now equals the values written, so the next edit or write compares against them.
        r.live->original = r.live->values;
        r.status = Row::Unchanged;
    }
    // One pass, not one removal per row: a batch may hold every row.
    pending.erase(
        std::remove_if(pending.begin(), pending.end(),
                       [&](int index) { return rows[size_t(index)].status == Row::Unchanged; }),
        pending.end());
    if (notify()) {
        // One signal per row could flood a view on large batches.
        if (rowsToWrite.size() > 64) {
            emit q->dataReset();
            emit q->currentRowChanged(current);
        } else {
            // Only rows still shown get a signal; the binary search relies on visible being
            // ascending.
            for (int index : rowsToWrite) {
                const auto it = std::lower_bound(visible.begin(), visible.end(), index);
                if (it != visible.end() && *it == index)
                    emit q->rowChanged(int(it - visible.begin()));
            }
        }
    }
}

// The current row counts as changed while its edit differs, even before it is posted.
bool Query::isRowChanged(int row) const {
    if (!d->active || row < 0 || row >= d->count()) return false;
    if (row == d->current && isModified()) return true;
    return d->rowAt(row).status != Row::Unchanged;
}

// Gives the value as the file held it: for a packed row its value, and for a new row that was
// never written, NULL.
QVariant Query::oldValue(const QString& fieldName) const {
    const int fi = fieldIndex(fieldName);
    if (fi < 0) throw DbError(ErrorKind::FieldMissing, fieldName);
    if (!d->active || d->current < 0 || d->current >= d->count()) return {};
    return d->rowAt(d->current).originalValue(fi);
}

bool Query::hasCachedChanges() const {
    return !d->deleted.empty() || !d->pending.empty();
}

int Query::heldRowCount() const {
    return d->active ? int(d->rows.size()) : 0;
}

// heldRow indexes every held row, hidden ones too. The row being edited reads from the buffer.
QVariant Query::heldValue(int heldRow, int fieldIndex) const {
    if (heldRow < 0 || heldRow >= heldRowCount() || fieldIndex < 0 ||
        fieldIndex >= d->fields.size())
        return {};
    if (d->editing() && d->current >= 0 && d->visible[size_t(d->current)] == heldRow &&
        fieldIndex < d->buffer.size())
        return d->buffer[fieldIndex];
    return d->rows[size_t(heldRow)].value(fieldIndex);
}

// A binary search, which needs visible ascending; returns -1 for a hidden row.
int Query::visibleRowOfHeld(int heldRow) const {
    const auto it = std::lower_bound(d->visible.begin(), d->visible.end(), heldRow);
    return it == d->visible.end() || *it != heldRow ? -1 : int(it - d->visible.begin());
}

QVector<int> Query::visibleRowsOfHeld() const {
    QVector<int> rows(heldRowCount(), -1);
    // Example: held rows 0–3 with visible {0, 2} give {0, -1, 1, -1}.
    for (size_t row = 0; row < d->visible.size(); ++row) rows[d->visible[row]] = int(row);
    return rows;
}

// Returns one value per cached deletion, in the order of deletion. The list is empty for a
// negative field index, and the value is NULL for an index past a row's fields.
QVariantList Query::cachedDeletions(int fieldIndex) const {
    QVariantList values;
    if (fieldIndex < 0) return values;
    for (const Row& r : d->deleted) {
        // A deletion is matched against the row as the file held it.
        if (!r.live) {
            values.append(r.originalValue(fieldIndex));
            continue;
        }
        // A live row's original is what the file held; a row without one falls back to its values.
        const Values& source = r.live->original.isEmpty() ? r.live->values : r.live->original;
        values.append(fieldIndex < source.size() ? source[fieldIndex] : QVariant());
    }
    return values;
}

// Accepts only "<field><>''": four significant tokens, with "<" and ">" adjacent. "Name<>''" shows
// the rows with a non-empty Name, while "Name = 'x'" throws FilterUnsupported. A blank filter
// clears the field, so no row is hidden. The text is stored even while not filtered, but the rows
// change only while filtering is on.
void Query::setFilter(const QString& filter) {
    QString field;
    if (!filter.trimmed().isEmpty()) {
        // Only "field<>''" is understood; anything else would silently show the wrong rows.
        const QVector<detail::SqlToken> all = detail::tokenizeSql(filter);
        QVector<QString> parts;
        QVector<detail::SqlToken> sig;
        for (const detail::SqlToken& t : all) {
            if (!detail::isSignificant(t)) continue;
            sig << t;
            parts << filter.mid(t.start, t.length);
        }
        const bool ok = sig.size() == 4 && detail::isIdentifier(sig[0]) && parts[1] == u"<" &&
                        parts[2] == u">" && parts[3] == u"''" && sig[1].start + 1 == sig[2].start;
        if (!ok) throw DbError(ErrorKind::FilterUnsupported, filter);
        field = detail::unquoteIdentifier(parts[0]);
        // Checked before the edit is posted, so a rejected filter changes nothing.
        if (d->active && d->filtered && fieldIndex(field) < 0)
            throw DbError(ErrorKind::FilterFieldMissing, field);
    }
    if (d->active && d->filtered) d->checkBrowseMode();
    d->filterText = filter;
    d->filterField = field;
    if (d->active && d->filtered) showFilteredRows();
}

// Always returns to the first shown row, with one reset for the views.
void Query::showFilteredRows() {
    d->applyFilter();
    d->current = d->count() > 0 ? 0 : -1;
    d->eof = d->count() == 0;
    if (d->notify()) {
        emit dataReset();
        emit currentRowChanged(d->current);
    }
}

QString Query::filter() const {
    return d->filterText;
}

// The field is checked before the edit is posted, so a refusal changes nothing. While the query is
// closed, only the flag is stored, and open checks it.
void Query::setFiltered(bool on) {
    if (d->filtered == on) return;
    if (on && d->active && !d->filterField.isEmpty() && fieldIndex(d->filterField) < 0)
        throw DbError(ErrorKind::FilterFieldMissing, d->filterField);
    if (d->active) d->checkBrowseMode();
    d->filtered = on;
    if (!d->active) return;
    showFilteredRows();
}

bool Query::isFiltered() const {
    return d->filtered;
}

void Query::setRowPredicate(RowPredicate predicate) {
    // A pending edit is posted first, so the row is tested with what the user typed.
    if (d->active) d->checkBrowseMode();
    // The predicate runs over every held row now. Later changes to a row are not tested again
    // until a predicate is set anew or the query is reopened.
    d->predicate = std::move(predicate);
    d->runPredicate();
    if (d->active) showFilteredRows();
}

bool Query::hasRowPredicate() const {
    return bool(d->predicate);
}

// Suspending shows the rows the predicate hides without forgetting its results; the filter still
// applies.
void Query::setRowPredicateSuspended(bool suspended) {
    if (d->predicateSuspended == suspended) return;
    if (d->active) d->checkBrowseMode();
    d->predicateSuspended = suspended;
    if (d->active && d->predicate) showFilteredRows();
}

bool Query::rowPredicateSuspended() const {
    return d->predicateSuspended;
}

// Calls nest. While any is open, row and reset signals are not sent, but stateChanged still is.
void Query::disableControls() {
    ++d->disabled;
}

void Query::enableControls() {
    if (d->disabled == 0) return;
    // Only the last enable sends anything: one dataReset and one currentRowChanged bring views up
    // to date after all they missed. An enable with no disable open does nothing.
    if (--d->disabled == 0) {
        emit dataReset();
        emit currentRowChanged(d->current);
    }
}

bool Query::controlsDisabled() const {
    return d->disabled > 0;
}

}  // namespace dal
