/*
 * Turns a CSV file into accounts of the logged-in user, in steps that share the object's state.
 * readFile or readBytes parses the bytes into table_, takes the first row as the header and
 * detects the layout and column map. The caller may then replace the map with setColumns.
 * prepare() builds one ImportRow per record and flags empty rows, duplicates, over-long values and
 * new categories. applyChoices turns those flags and the two import switches into each row's
 * include, and commit() writes the included rows and any missing categories in one transaction.
 */
#include "data/acctimport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QUrl>

#include "dal/connection.h"
#include "dal/dberror.h"
#include "data/accountcategory.h"
#include "data/uDataModule.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TAcctImport", text);
}

// The 0x1f separator keeps the fields apart: name "ab" with user "c" and name "a" with user "bc"
// give different keys.
QString duplicateKey(const QString& name, const QString& user, const QString& url) {
    return name + QChar(0x1f) + user + QChar(0x1f) + url;
}

// The group as a category. KeePassXC writes the path from its root group ("Root/Mail"): the root
// is every entry's and says nothing, so it is left off.
QString groupToCategory(QString group, CsvFormat format) {
    // "Root/Mail" gives "Mail" and "Root/Mail/Work" gives "Mail/Work". A bare "Root", with no
    // slash, gives an empty category.
    if (format == CsvFormat::KeePassXC) {
        const qsizetype slash = group.indexOf(QLatin1Char('/'));
        group = slash < 0 ? QString() : group.mid(slash + 1);
    }
    return group.trimmed();
}

// KeePassXC writes UTC in ISO form; the column holds local time as text.
QString createdToLocal(const QString& text) {
    // Text that does not parse as ISO gives an empty value, which leaves the created column out of
    // the insert.
    const QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!when.isValid()) return QString();
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

bool TAcctImport::readFile(const QString& path, CsvEncoding encoding) {
    QFile file(path);
    // A failed open empties the table, so recordCount() then reports -1.
    if (!file.open(QIODevice::ReadOnly)) {
        table_ = CsvTable();
        error_ = CsvReadError();
        error_.message = tr("无法打开文件：%1").arg(file.errorString());
        return false;
    }
    return readBytes(file.readAll(), encoding);
}

bool TAcctImport::readBytes(const QByteArray& bytes, CsvEncoding encoding) {
    // Everything derived from an earlier file is cleared before parsing, so a failed read leaves
    // none of it behind.
    rows_.clear();
    header_.clear();
    format_ = CsvFormat::Other;
    map_ = ColumnMap();
    if (!ReadCsv(bytes, encoding, &table_, &error_)) return false;
    // Row 0 is the header; the records start at index 1, as prepare's loop does.
    header_ = table_.rows.first();
    format_ = DetectFormat(header_, &map_);
    return true;
}

void TAcctImport::prepare(TDM& dm, const QString& fallbackCategory) {
    rows_.clear();
    const QStringList categories = dm.GetCategoryList();
    const QSet<QString> known(categories.begin(), categories.end());

    QSet<QString> seen;
    {
        const auto stored = dm.NewQuery();
        stored->setSql(QStringLiteral("select acctname, acctuser, accturl from acctinfo "
                                      "where userid=?"),
                       {dm.UserID});
        stored->open();
        // Seeded with the stored accounts' keys, so a file row matching a stored account is
        // flagged as a duplicate.
        for (int row = 0; row < stored->recordCount(); ++row)
            seen.insert(duplicateKey(stored->value(row, 0).toString(),
                                     stored->value(row, 1).toString(),
                                     stored->value(row, 2).toString()));
    }

    // A short record or an unmapped field gives an empty string instead of reading past the
    // record.
    const auto cell = [this](const QStringList& record, AcctField field) {
        const int column = map_[field];
        return column >= 0 && column < record.size() ? record.at(column) : QString();
    };
    rows_.reserve(recordCount());
    for (int i = 1; i < table_.rows.size(); ++i) {
        const QStringList& record = table_.rows.at(i);
        ImportRow row;
        row.line = table_.lines.at(i);
        row.name = cell(record, AcctField::Name);
        row.user = cell(record, AcctField::User);
        row.password = cell(record, AcctField::Password);
        row.url = cell(record, AcctField::Url);
        row.note = cell(record, AcctField::Notes);
        // Judged on the file's own values, before the host is filled in as a name.
        row.empty = row.name.isEmpty() && row.user.isEmpty() && row.password.isEmpty() &&
                    row.url.isEmpty() && row.note.isEmpty();
        // A browser stores no name: the site's host is what the list would show.
        if (row.name.isEmpty() && !row.url.isEmpty()) row.name = QUrl(row.url).host();
        // Only KeePassXC's Created is read, even if a column map set for another layout points at
        // one.
        if (format_ == CsvFormat::KeePassXC)
            row.created = createdToLocal(cell(record, AcctField::Created));

        QString category = groupToCategory(cell(record, AcctField::Group), format_);
        // An empty group or the all-categories name sends the row to `fallbackCategory`, which is
        // itself checked against `known`.
        if (category.isEmpty() || category == AllCategoriesName()) category = fallbackCategory;
        row.category = category;
        row.newCategory = !known.contains(category);

        // Only these four values are limited; the address and the note are not checked. A
        // 51-character name adds the name field's label to `tooLong`.
        const std::pair<const QString*, AcctField> limited[] = {
            {&row.category, AcctField::Group},
            {&row.name, AcctField::Name},
            {&row.user, AcctField::User},
            {&row.password, AcctField::Password}};
        for (const auto& [value, field] : limited)
            if (value->size() > MaxLength)
                row.tooLong << (field == AcctField::Group ? tr("类型") : AcctFieldLabel(field));

        // The key uses the name after any host fill-in. Non-empty rows are added to `seen`, so a
        // second identical row in the file is flagged as well.
        const QString key = duplicateKey(row.name, row.user, row.url);
        row.duplicate = seen.contains(key);
        if (!row.empty) seen.insert(key);
        rows_.append(row);
    }
    // Turns the fresh flags into include according to the current switches.
    applyChoices();
}

void TAcctImport::setImportDuplicates(bool on) {
    importDuplicates_ = on;
    applyChoices();
}

void TAcctImport::setImportTooLong(bool on) {
    importTooLong_ = on;
    applyChoices();
}

void TAcctImport::applyChoices() {
    // For example, with duplicates allowed a duplicate row is included unless it is empty or has a
    // value over the limit.
    for (ImportRow& row : rows_)
        row.include = !row.empty && (importDuplicates_ || !row.duplicate) &&
                      (importTooLong_ || row.tooLong.isEmpty());
}

int TAcctImport::includedCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const ImportRow& r) { return r.include; }));
}

int TAcctImport::duplicateCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const ImportRow& r) { return r.duplicate; }));
}

int TAcctImport::tooLongCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                          [](const ImportRow& r) { return !r.tooLong.isEmpty(); }));
}

QStringList TAcctImport::newCategories() const {
    QStringList names;
    for (const ImportRow& row : rows_)
        if (row.include && row.newCategory && !names.contains(row.category)) names << row.category;
    return names;
}

int TAcctImport::commit(TDM& dm, const std::function<bool(int, int)>& progress) {
    if (!dm.conn || !dm.conn->isOpen()) throw dal::DbError(tr("数据库未打开"));
    if (dm.UserID.isEmpty()) throw dal::DbError(tr("没有登录的用户"));
    dal::Connection& conn = *dm.conn;
    // Taken once: the progress callback runs the event loop, and the rows belong to the user who
    // started the import whatever happens meanwhile.
    const QString userId = dm.UserID;
    // Counted before writing, as the total the progress callback reports.
    const int total = includedCount();
    dal::Transaction transaction(conn);

    // Checked again inside the transaction: another running copy may have made one meanwhile.
    for (const QString& name : newCategories()) {
        // The category list was read in prepare(), so each name is looked up again here and
        // inserted only when still missing.
        const auto existing = dm.NewQuery();
        existing->setSql(QStringLiteral("select ID from syscfg where groupkey=? and groupcode=?"),
                         {CategoryGroupKey(), name});
        existing->open();
        if (existing->isEmpty())
            conn.execute(QStringLiteral("insert into syscfg(groupkey, groupcode, groupvalue) "
                                        "values(?, ?, ?)"),
                         {CategoryGroupKey(), name, QString()});
    }

    qlonglong recno = 0;
    {
        const auto last = dm.NewQuery();
        last->setSql(QStringLiteral("select max(recno) as last from acctinfo where userid=?"),
                     {userId});
        last->open();
        // With no stored accounts, max() gives a null value, which reads as 0, so the first
        // imported row gets recno 1.
        recno = last->value(QStringLiteral("last")).toLongLong();
    }

    const QString insert = QStringLiteral(
        "insert into acctinfo(userid, accttype, acctname, acctuser, acctpwd, accturl, note, "
        "recno) values(?, ?, ?, ?, ?, ?, ?, ?)");
    const QString insertDated = QStringLiteral(
        "insert into acctinfo(userid, accttype, acctname, acctuser, acctpwd, accturl, note, "
        "recno, createdate) values(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int done = 0;
    for (const ImportRow& row : rows_) {
        if (!row.include) continue;
        QVariantList values{userId,       row.category, row.name, row.user,
                            row.password, row.url,      row.note, ++recno};
        // Without a created time the createdate column is left out of the insert.
        if (row.created.isEmpty()) {
            conn.execute(insert, values);
        } else {
            values << row.created;
            conn.execute(insertDated, values);
        }
        ++done;
        // Progress is reported every 200 rows and at the last row: 450 rows report at 200, 400 and
        // 450. A false answer returns before the transaction is committed.
        if (progress && (done % 200 == 0 || done == total) && !progress(done, total)) return -1;
    }
    transaction.commit();
    return done;
}
