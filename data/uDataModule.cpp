#include "data/uDataModule.h"

#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "dal/dberror.h"
#include "data/accountcategory.h"
#include "data/dbfunc.h"
#include "data/dbkey.h"
#include "data/filekey.h"
#include "data/guid.h"

TDM* DM = nullptr;

namespace {

const QString kDbVersion = QStringLiteral("1.0");
// The categories, in the order they were made.
const QString kCategoryQuery = QStringLiteral("select * from syscfg where groupkey=? order by id");

dal::FieldDef fieldDef(const QString& name, const QString& label = QString(), int width = 0,
                       int size = 0) {
    dal::FieldDef def;
    def.name = name;
    def.label = label;
    def.displayWidth = width;
    def.size = size;
    return def;
}

dal::FieldDef keyField(const QString& name) {
    dal::FieldDef def = fieldDef(name);
    def.readOnly = true;
    def.autoIncrement = true;
    def.primaryKey = true;
    return def;
}

// Applies a filter for a scope and puts the previous one back, also when a write fails.
class FilterScope {
public:
    FilterScope(dal::Query* query, const QString& filter)
        : query_(query), oldFilter_(query->filter()), oldFiltered_(query->isFiltered()) {
        query_->setFilter(filter);
        query_->setFiltered(true);
    }
    // Runs during unwinding too, so it must not throw: a renumbering edit left open by a failed
    // post is dropped first (the user's own edit was posted before the filter went on).
    ~FilterScope() {
        try {
            if (query_->isEditing()) query_->cancel();
            query_->setFiltered(false);
            query_->setFilter(oldFilter_);
            if (oldFiltered_) query_->setFiltered(true);
        } catch (...) {
        }
    }
    FilterScope(const FilterScope&) = delete;
    FilterScope& operator=(const FilterScope&) = delete;

private:
    dal::Query* query_;
    QString oldFilter_;
    bool oldFiltered_;
};

// Shows every row for a scope although a search hides some: a save numbers and writes the whole
// list exactly as it would unfiltered. The search shows the same rows again afterwards.
class WholeListScope {
public:
    explicit WholeListScope(dal::Query* query)
        : query_(query), wasSuspended_(query->rowPredicateSuspended()) {
        query_->setRowPredicateSuspended(true);
    }
    ~WholeListScope() {
        try {
            query_->setRowPredicateSuspended(wasSuspended_);
        } catch (...) {
        }
    }
    WholeListScope(const WholeListScope&) = delete;
    WholeListScope& operator=(const WholeListScope&) = delete;

private:
    dal::Query* query_;
    bool wasSuspended_;
};

// Escapes the wildcards of LIKE so that a search text is matched as the text it is.
QString likeContains(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

TDM::TDM(QObject* parent) : QObject(parent), conn(std::make_unique<dal::Connection>()) {
    conn->setCommandTimeout(8);

    // Only the accounts keep their changes until a save; the settings lists write each row.
    qracctinfo = makeQuery(QStringLiteral("qracctinfo"), QStringLiteral("acctinfo"),
                           dal::LockType::BatchOptimistic);
    dsacctinfo = makeSource(qracctinfo, QStringLiteral("dsacctinfo"));
    qruser = makeQuery(QStringLiteral("qruser"), QStringLiteral("userinfo"));
    dsuser = makeSource(qruser, QStringLiteral("dsuser"));
    qrSysCfg = makeQuery(QStringLiteral("qrSysCfg"), QStringLiteral("syscfg"));
    qraccttype = makeQuery(QStringLiteral("qraccttype"), QStringLiteral("syscfg"));
    dsaccttype = makeSource(qraccttype, QStringLiteral("dsaccttype"));

    defineFields();
    attachHandlers();
}

TDM::~TDM() {
    // Shutdown must not save again, and the models and queries go before the connection.
    qracctinfo->beforeClose = nullptr;
    delete dsacctinfo;
    delete dsuser;
    delete dsaccttype;
    delete qracctinfo;
    delete qruser;
    delete qrSysCfg;
    delete qraccttype;
    dbFunc_.reset();
}

dal::Query* TDM::makeQuery(const QString& name, const QString& table, dal::LockType lockType) {
    auto* query = new dal::Query(conn.get(), this);
    query->setObjectName(name);
    query->setLockType(lockType);
    // No row until the query is opened on its real statement.
    query->setSql(QStringLiteral("select * from %1 where 1=2").arg(table));
    return query;
}

dal::QueryModel* TDM::makeSource(dal::Query* query, const QString& name) {
    auto* source = new dal::QueryModel(query, this);
    source->setObjectName(name);
    return source;
}

void TDM::defineFields() {
    qracctinfo->defineField(keyField(QStringLiteral("id")));
    qracctinfo->defineField(fieldDef(QStringLiteral("accttype"), tr("类型"), 10, 50));
    qracctinfo->defineField(fieldDef(QStringLiteral("acctname"), tr("名称"), 10, 50));
    qracctinfo->defineField(fieldDef(QStringLiteral("acctuser"), tr("用户"), 10, 50));
    dal::FieldDef acctpwd = fieldDef(QStringLiteral("acctpwd"), tr("密码"), 10, 50);
    acctpwd.getText = [this](const QVariant& value) { return qracctinfoacctpwdGetText(value); };
    acctpwd.masked = [this] { return !showPwd_; };
    qracctinfo->defineField(acctpwd);
    qracctinfo->defineField(fieldDef(QStringLiteral("accturl"), tr("网址"), 10));
    qracctinfo->defineField(fieldDef(QStringLiteral("note"), tr("备注"), 20));
    dal::FieldDef createdate = fieldDef(QStringLiteral("createdate"), tr("创建日期"));
    createdate.displayFormat = QStringLiteral("YYYY-MM-DD");
    qracctinfo->defineField(createdate);
    qracctinfo->defineField(fieldDef(QStringLiteral("userid"), QString(), 0, 50));
    // The list position, renumbered by every save: never the user's data, never a conflict.
    dal::FieldDef acctRecno = fieldDef(QStringLiteral("recno"));
    acctRecno.derived = true;
    qracctinfo->defineField(acctRecno);

    qruser->defineField(keyField(QStringLiteral("id")));
    qruser->defineField(fieldDef(QStringLiteral("username"), tr("用户"), 10, 50));
    dal::FieldDef userpwd = fieldDef(QStringLiteral("userpwd"), tr("密码"), 10, 50);
    userpwd.getText = [this](const QVariant& value) { return qruseruserpwdGetText(value); };
    userpwd.masked = [] { return true; };
    qruser->defineField(userpwd);
    qruser->defineField(fieldDef(QStringLiteral("isremuser"), tr("记住密码"), 10));
    qruser->defineField(fieldDef(QStringLiteral("showpwd"), tr("显示密码"), 10, 50));
    qruser->defineField(fieldDef(QStringLiteral("forgetquestion"), QString(), 0, 50));
    qruser->defineField(fieldDef(QStringLiteral("forgetanswer"), QString(), 0, 50));
    qruser->defineField(fieldDef(QStringLiteral("note")));
    qruser->defineField(fieldDef(QStringLiteral("createdate")));
    qruser->defineField(fieldDef(QStringLiteral("userid"), QString(), 0, 50));
    qruser->defineField(fieldDef(QStringLiteral("recno")));

    qraccttype->defineField(keyField(QStringLiteral("ID")));
    qraccttype->defineField(fieldDef(QStringLiteral("groupkey"), QString(), 0, 50));
    // An account files its category in accttype, which holds 50 characters: a longer name could
    // never be used.
    qraccttype->defineField(fieldDef(QStringLiteral("groupcode"), tr("分类"), 20, 50));
    qraccttype->defineField(fieldDef(QStringLiteral("groupvalue"), QString(), 0, 50));
    qraccttype->defineField(fieldDef(QStringLiteral("status")));
    qraccttype->defineField(fieldDef(QStringLiteral("itemkey"), QString(), 0, 30));
    qraccttype->defineField(fieldDef(QStringLiteral("itemcode"), QString(), 0, 30));
    qraccttype->defineField(fieldDef(QStringLiteral("itemvalue"), QString(), 0, 50));
    qraccttype->defineField(fieldDef(QStringLiteral("itemtext")));
}

void TDM::attachHandlers() {
    qracctinfo->beforeClose = [this](dal::Query& q) { qracctinfoBeforeClose(q); };
    qracctinfo->beforePost = [this](dal::Query& q) { qracctinfoBeforePost(q); };
    qraccttype->afterWrite = [this](dal::Query& q) { qraccttypeAfterWrite(q); };
}

TDBFunc& TDM::helper() const {
    if (!dbFunc_) throw dal::DbError(tr("数据库未打开"));
    return *dbFunc_;
}

void TDM::SetFileKey(const QByteArray& key) {
    fileKey_ = key;
}

bool TDM::HasPassphrase() const {
    return filekey::IsPassphraseKey(fileKey_);
}

void TDM::ChangeFileKey(const QByteArray& newKey) {
    helper();  // throws when the database is not open
    SaveData();
    conn->rekey(newKey);
    fileKey_ = newKey;
    dbFunc_->SetKey(newKey);
}

// A re-key killed before its rename leaves its half-made copy beside the file; the file itself
// is whole, so the copy is only in the way.
void TDM::removeStaleCopies(const QString& fileName) const {
    const QFileInfo info(fileName);
    QDir folder = info.absoluteDir();
    const QString prefix = QStringLiteral(".") + info.fileName() + QLatin1Char('.');
    for (const QString& name : folder.entryList(
             {prefix + QStringLiteral("*.rekey"), prefix + QStringLiteral("*.rekey-journal")},
             QDir::Files | QDir::Hidden))
        folder.remove(name);
}

void TDM::OpenDatabase(const QString& fileName) {
    if (fileKey_.isEmpty()) fileKey_ = DatabaseKey();
    dbFunc_ = std::make_unique<TDBFunc>();
    dbFunc_->SetConnection(conn.get(), DbTypeAccess);
    dbFunc_->SetKey(fileKey_);
    attachHandlers();
    try {
        RemoveCreationLeftovers(fileName);
        const QFileInfo info(fileName);
        if (info.exists()) {
            // The engine would take an empty file for a new database and write into it; it is
            // no data file of ours, so it is refused like any other damaged file.
            if (info.isFile() && info.size() == 0)
                throw dal::DbError(
                    tr("数据库文件为空，无法打开：%1").arg(QDir::toNativeSeparators(fileName)));
            // Every save would fail on a file that cannot be written: refuse it now, untouched.
            requireWritable(fileName);
            dbFunc_->Connect(fileName, kDbVersion);
            if (conn->isReadOnly())
                throw dal::DbError(tr("数据库文件只能读取，不能写入（只读的文件或磁盘）：%1")
                                       .arg(QDir::toNativeSeparators(fileName)));
            removeStaleCopies(fileName);
            UpgradeDatabase();
        } else {
            // A new file starts with the built-in key.
            fileKey_ = DatabaseKey();
            dbFunc_->SetKey(fileKey_);
            createFile(fileName);
        }
    } catch (...) {
        // A failed open leaves nothing to save or close.
        dbFunc_->Disconnect();
        dbFunc_.reset();
        throw;
    }
}

void TDM::requireWritable(const QString& fileName) {
    // The folder too: the engine writes its journal beside the file.
    const QString folder = QFileInfo(fileName).absolutePath();
    for (const QString& path : {fileName, folder}) {
        if (::access(QFile::encodeName(path).constData(), W_OK) == 0) continue;
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        throw dal::DbError(
            tr("%1不可写入，无法保存修改：%2（%3）")
                .arg(path == folder ? tr("数据库文件所在的文件夹") : tr("数据库文件"),
                     QDir::toNativeSeparators(fileName), reason));
    }
}

QString TDM::CreationTempName(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           NewGuidStr() + QStringLiteral(".new");
}

void TDM::RemoveCreationLeftovers(const QString& fileName) {
    const QFileInfo info(fileName);
    const QRegularExpression own(QStringLiteral("^\\.") +
                                 QRegularExpression::escape(info.fileName()) +
                                 QStringLiteral("\\.[0-9A-F]{32}\\.new(-journal)?$"));
    const QDir folder(info.absolutePath());
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-kLeftoverAgeSeconds);
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        // Another copy starting at this moment may be making its file: only a file that
        // has not been written for a while is a leftover.
        if (own.match(entry.fileName()).hasMatch() && entry.lastModified() < settled)
            QFile::remove(entry.absoluteFilePath());
    }
}

// A new file is built under a temporary name in the same folder and renamed into place only once
// it holds its schema and default rows, so an interrupted or failed creation never leaves a
// half-made data.db that a later start would take for a valid database.
void TDM::createFile(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString tmp = CreationTempName(fileName);
    if (!dbFunc_->CreateDatabase(tmp)) {
        // Nothing could be created. Without a folder that is the whole story; otherwise
        // connecting to the real name reports why (or opens the file another running copy has
        // just put there).
        if (!QFileInfo(info.absolutePath()).isDir())
            throw dal::DbError(tr("数据文件夹不存在，也无法创建：%1")
                                   .arg(QDir::toNativeSeparators(info.absolutePath())));
        dbFunc_->Connect(fileName, kDbVersion);
        UpgradeDatabase();
        return;
    }
    const auto dropTmp = [&] {
        dbFunc_->Disconnect();
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
    };
    try {
        dbFunc_->Connect(tmp, kDbVersion);
        CreateDefaultData();
        if (scriptFailed_) throw dal::DbError(tr("数据库建表脚本执行失败，未创建数据库文件！"));
        dbFunc_->Disconnect();
    } catch (...) {
        dropTmp();
        throw;
    }
    // rename never replaces an existing file: if another copy got there first, use its file.
    if (!QFile::rename(tmp, fileName)) dropTmp();
    dbFunc_->Connect(fileName, kDbVersion);
}

void TDM::CloseDatabase() {
    if (!dbFunc_) return;
    SaveData();
    closeConnection();
}

void TDM::CloseDatabaseDiscarding() {
    if (!dbFunc_) return;
    for (dal::Query* query : {qracctinfo, qruser, qraccttype})
        if (query->isOpen()) query->cancel();
    closeConnection();
}

void TDM::closeConnection() {
    qracctinfo->beforeClose = nullptr;
    qracctinfo->close();
    qruser->close();
    qrSysCfg->close();
    qraccttype->close();
    dbFunc_->Disconnect();
    dbFunc_.reset();
}

void TDM::CreateDefaultData() {
    scriptFailed_ = false;
    const QStringList statements = helper().LoadScript(schemaScript_, QStringLiteral("SQL"));
    for (const QString& statement : statements) {
        const QString sql = TrimBlanks(statement);
        if (sql.isEmpty()) continue;
        // A failing statement has shown its warning; the others still run.
        if (!dbFunc_->ExecSQL(sql, true)) scriptFailed_ = true;
    }
    for (const char* name : {"邮件论坛", "电脑手机", "银行股票", "淘宝微信", "数据库服务器"})
        AddCategory(QString::fromUtf8(name));
    AddUser(QStringLiteral("管理员"), QStringLiteral("357159"), 1);
    dbFunc_->SetDbVersion(kDbVersion);
}

void TDM::UpgradeDatabase() {
    // "1.0" is the current schema version and has no upgrade step. A later version adds one:
    //   if (DBFunc()->NeedUpgrade("1.1")) { AddTable/AddColumn/DropColumn ...;
    //                                       DBFunc()->SetDbVersion("1.1"); }
}

bool TDM::Login(const QString& userName, const QString& password, int remember) {
    const auto query = NewQuery();
    // "=" compares with the engine's default binary collation: name and password match exactly.
    query->setSql(
        QStringLiteral("select * from userinfo where username=? and userpwd=? order by id"),
        {userName, password});
    query->open();
    if (query->isEmpty()) return false;
    query->first();
    UserID = query->value(QStringLiteral("userid")).toString();
    UserName = userName;
    query->setValue(QStringLiteral("isremuser"), remember);
    query->post();
    query->close();
    return true;
}

void TDM::Logout() {
    // Closing drops the rows and the cached changes; nothing more is written, and nothing of
    // this user's list can be written under the next one's name.
    qracctinfo->beforeClose = nullptr;
    qracctinfo->close();
    qraccttype->close();
    qrSysCfg->close();
    qruser->close();  // holds every user's password; the login form reads it again
    attachHandlers();
    UserID.clear();
    UserName.clear();
    SetShowPwd(false);
}

void TDM::OpenUserList() {
    qruser->close();
    qruser->setSql(QStringLiteral("select * from userinfo order by recno"));
    qruser->open();
}

QStringList TDM::GetCategoryList() {
    QStringList list;
    qrSysCfg->close();
    qrSysCfg->setSql(kCategoryQuery, {CategoryGroupKey()});
    qrSysCfg->open();
    const int column = qrSysCfg->fieldIndex(QStringLiteral("groupcode"));
    for (int row = 0; row < qrSysCfg->recordCount(); ++row)
        list.append(qrSysCfg->value(row, column).toString());
    qrSysCfg->close();
    return list;
}

void TDM::OpenCategoryList() {
    qraccttype->close();
    qraccttype->setSql(kCategoryQuery, {CategoryGroupKey()});
    qraccttype->open();
}

void TDM::QueryAccounts(const QString& category, const QString& searchText) {
    QVariantList params{UserID};
    QString condition = QStringLiteral("userid=? ") + CategoryCondition(category, params);
    if (!TrimBlanks(searchText).isEmpty()) {
        condition += QStringLiteral(
            " and (acctname like ? escape '\\' or accturl like ? escape '\\'"
            " or note like ? escape '\\')");
        const QString pattern = likeContains(searchText);
        params << pattern << pattern << pattern;
    }
    // Closing the old list saves it first (qracctinfoBeforeClose); if that fails, the old list
    // stays open and the error reaches the caller.
    helper().OpenQuery(
        *qracctinfo,
        QStringLiteral("select * from acctinfo where %1 order by recno").arg(condition), params);
    // A category name longer than an account can hold (from an older file) presets nothing.
    if (IsAllCategories(category) || !FitsField(qracctinfo, QStringLiteral("accttype"), category))
        AppendRows(qracctinfo, 10, QString());
    else
        AppendRows(qracctinfo, 10, category, QStringLiteral("accttype"));
}

void TDM::AppendRows(dal::Query* query, int count, const QString& value, const QString& fieldName) {
    const dal::ControlsPause pause(query);
    const int remembered = query->currentRow();
    for (int i = 0; i < count; ++i) {
        query->append();
        if (!fieldName.isEmpty()) query->setValue(fieldName, value);
        query->post();
    }
    if (remembered >= 0 && remembered < query->recordCount())
        query->setCurrentRow(remembered);
    else
        query->first();
}

bool TDM::FitsField(const dal::Query* query, const QString& fieldName, const QString& value) {
    const int index = query->fieldIndex(fieldName);
    if (index < 0) return false;
    const int size = query->field(index).size;
    return size <= 0 || value.size() <= size;
}

void TDM::DeleteRecord(dal::Query* query) {
    if (query && query->isOpen() && !query->isEmpty()) query->remove();
}

void TDM::SaveAccounts() {
    try {
        SaveRecords(qracctinfo, QStringLiteral("acctuser"));
    } catch (const dal::ConflictError& error) {
        throw dal::ConflictError(dal::DbError(AccountConflictText(error)), error.rows());
    }
}

QString TDM::AccountConflictText(const dal::ConflictError& error) const {
    if (error.rows().isEmpty()) return error.message();
    const int name = qracctinfo->fieldIndex(QStringLiteral("acctname"));
    const int user = qracctinfo->fieldIndex(QStringLiteral("acctuser"));
    QStringList accounts;
    for (const QVector<QVariant>& row : error.rows())
        accounts << tr("  名称：%1    用户：%2")
                        .arg(row.value(name).toString(), row.value(user).toString());
    return tr("保存失败：下列帐户已被其他用户或程序修改或删除：\n%1\n"
              "您的修改仍然保留，但尚未写入数据库。")
        .arg(accounts.join(QLatin1Char('\n')));
}

void TDM::DiscardAccountChanges() {
    if (!qracctinfo->isOpen()) return;
    // Closing without the save of qracctinfoBeforeClose drops the edit and the cached changes.
    qracctinfo->cancel();
    qracctinfo->beforeClose = nullptr;
    qracctinfo->close();
    attachHandlers();
}

void TDM::SaveData() {
    SaveAccounts();
}

void TDM::SaveRecords(dal::Query* query, const QString& keyField) {
    if (!query->isOpen()) return;
    query->updateRecord();  // the text of an open cell editor first
    const bool editing = query->isEditing();
    // Deletions are written even when no row is left to show.
    if (!editing && query->isEmpty() && !query->hasCachedChanges() && !query->hasRowPredicate())
        return;
    const dal::ControlsPause pause(query);
    if (editing) query->post();
    if (SaveNumberedList(query, keyField)) return;
    const WholeListScope wholeList(query);
    if (query->isEmpty() && !query->hasCachedChanges()) return;
    std::unique_ptr<FilterScope> filter;
    if (!keyField.isEmpty())
        filter = std::make_unique<FilterScope>(query, keyField + QStringLiteral("<>''"));

    const int recno = query->fieldIndex(QStringLiteral("RecNo"));
    if (recno < 0) throw dal::DbError(tr("字段 RecNo 不存在"));
    for (int row = 0; row < query->recordCount(); ++row) {
        const QVariant old = query->value(row, recno);
        // Only a real change of position marks the row changed, so an untouched list writes
        // nothing.
        if (!old.isNull() && old.toLongLong() == row + 1) continue;
        query->setCurrentRow(row);
        query->setValue(recno, row + 1);
        query->post();
    }
    if (query->hasCachedChanges()) {
        // The cache also holds rows the filter leaves out (the blank rows): only rows that
        // reach the file make a save one that wrote something.
        const int before = sqlite3_total_changes(conn->handle());
        query->updateBatch();
        if (sqlite3_total_changes(conn->handle()) != before) ++writtenSaves_;
    }
}

// A list whose place numbers are still 1, 2, 3 ... (nothing added, removed or moved since they
// were last written) needs no renumbering pass: only its changed rows are written, so a save
// costs what it writes, and an untouched list writes nothing. Afterwards the first row is
// current, as after a save that renumbers. False when the list needs the full pass.
bool TDM::SaveNumberedList(dal::Query* query, const QString& keyField) {
    const int recno = query->fieldIndex(QStringLiteral("RecNo"));
    const int key = keyField.isEmpty() ? -1 : query->fieldIndex(keyField);
    if (recno < 0 || (key < 0 && !keyField.isEmpty()) || query->isFiltered() ||
        !query->isNumbered(key, recno))
        return false;
    struct ShowFirstRow {
        dal::Query* query;
        ~ShowFirstRow() {
            try {
                query->first();
            } catch (...) {
            }
        }
    } showFirst{query};
    if (query->hasCachedWrites(key)) {
        const int before = sqlite3_total_changes(conn->handle());
        query->updateBatch(key);
        if (sqlite3_total_changes(conn->handle()) != before) ++writtenSaves_;
    }
    return true;
}

QVector<int> TDM::RowsDroppedAtSave() const {
    QVector<int> rows;
    const dal::Query* q = qracctinfo;
    if (!q->isOpen()) return rows;
    const int user = q->fieldIndex(QStringLiteral("acctuser"));
    if (user < 0) return rows;
    // The category is preset in the blank rows, so it alone is not something typed.
    QVector<int> typed;
    for (const char* name : {"acctname", "acctpwd", "accturl", "note"}) {
        const int column = q->fieldIndex(QString::fromLatin1(name));
        if (column >= 0) typed.append(column);
    }
    for (int row = 0; row < q->recordCount(); ++row) {
        if (!q->value(row, user).toString().isEmpty() || !q->isRowChanged(row)) continue;
        for (int column : typed) {
            if (!q->value(row, column).toString().isEmpty()) {
                rows.append(row);
                break;
            }
        }
    }
    return rows;
}

int TDM::CountAccountsOfCategory(const QString& name) {
    const auto query = NewQuery();
    query->setSql(QStringLiteral("select id from acctinfo where accttype=?"), {name});
    query->open();
    const int count = query->recordCount();
    query->close();
    return count;
}

void TDM::AddCategory(const QString& name) {
    const auto query = NewQuery();
    query->setSql(QStringLiteral("select * from syscfg where 1=2"));
    query->open();
    query->append();
    query->setValue(QStringLiteral("groupkey"), CategoryGroupKey());
    query->setValue(QStringLiteral("groupcode"), name);
    query->setValue(QStringLiteral("groupvalue"), QString());
    query->post();
    query->close();
}

void TDM::AddUser(const QString& userName, const QString& password, int remember) {
    const auto query = NewQuery();
    query->setSql(QStringLiteral("select * from userinfo where 1=2"));
    query->open();
    query->append();
    query->setValue(QStringLiteral("userid"), NewGuidStr());
    query->setValue(QStringLiteral("username"), userName);
    query->setValue(QStringLiteral("userpwd"), password);
    query->setValue(QStringLiteral("isremuser"), remember);
    query->post();
    query->close();
}

std::unique_ptr<dal::Query> TDM::NewQuery() {
    auto query = std::make_unique<dal::Query>(conn.get());
    query->setLockType(dal::LockType::Optimistic);
    return query;
}

void TDM::qracctinfoBeforeClose(dal::Query&) {
    SaveAccounts();
}

void TDM::qracctinfoBeforePost(dal::Query& dataSet) {
    dataSet.setValue(QStringLiteral("userid"), UserID);
}

void TDM::SetShowPwd(bool shown) {
    if (showPwd_ == shown) return;
    showPwd_ = shown;
    emit showPwdChanged(shown);
}

QString TDM::qracctinfoacctpwdGetText(const QVariant& value) const {
    const QString text = value.toString();
    return !showPwd_ && !text.isEmpty() ? QStringLiteral("***") : text;
}

// A category is known to the accounts only by its name, so renaming it renames it in every
// account that carries it (of every user: the categories are shared), in the transaction that
// writes the new name. While another category still has the old name, the accounts keep it.
void TDM::qraccttypeAfterWrite(dal::Query& dataSet) {
    if (dataSet.state() != dal::DataSetState::Edit) return;
    const QString field = QStringLiteral("groupcode");
    const QString oldName = dataSet.oldValue(field).toString();
    const QString newName = dataSet.value(field).toString();
    // A name emptied by mistake is not spread into the accounts: they keep the old one.
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName) return;
    const auto others = NewQuery();
    others->setSql(QStringLiteral("select id from syscfg where groupkey=? and groupcode=?"),
                   {CategoryGroupKey(), oldName});
    others->open();
    const bool stillNamed = !others->isEmpty();
    others->close();
    if (stillNamed) return;
    conn->execute(QStringLiteral("update acctinfo set accttype=? where accttype=?"),
                  {newName, oldName});
}

QString TDM::qruseruserpwdGetText(const QVariant& value) const {
    const QString text = value.toString();
    return text.isEmpty() ? text : QStringLiteral("***");
}
