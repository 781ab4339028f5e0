/*
 * Wraps a non-owned dal::Connection with the steps the data module needs around its file. Connect
 * reopens the file and brings the cached table list, the userver table and the stored version up
 * to date. ExecSQL turns engine errors into warnings for a process-wide handler, and the upgrade
 * steps keep the cached table names and lazily loaded column names in step with each change.
 */
#include "data/dbfunc.h"

#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>
#include <utility>

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/query.h"
#include "data/dbkey.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TDBFunc", text);
}

// Clears the flag when the scope ends, also when an error leaves it.
class BusyScope {
public:
    // The destructor clears the flag, so a throw out of Connect still leaves busy_ false.
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

DbWarningHandler& warningHandler() {
    // One handler for the whole process, empty until SetDbWarningHandler sets one.
    static DbWarningHandler handler;
    return handler;
}

void warn(const QString& text) {
    if (const DbWarningHandler& handler = warningHandler())
        handler(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

}  // namespace

DbWarningHandler SetDbWarningHandler(DbWarningHandler handler) {
    // std::exchange stores the new handler and returns the old one, so a caller can put it back.
    return std::exchange(warningHandler(), std::move(handler));
}

TDBFunc::TDBFunc() = default;
TDBFunc::~TDBFunc() = default;

void TDBFunc::SetConnection(dal::Connection* conn, int dbType) {
    conn_ = conn;
    isAccess_ = dbType == DbTypeAccess;
}

bool TDBFunc::Connect(const QString& fileName, const QString& version) {
    // A call made while Connect runs returns at once instead of reopening the connection
    // underneath it.
    if (busy_) return false;
    BusyScope busy(busy_);
    if (!conn_) throw dal::DbError(tr("没有数据库连接"));
    conn_->close();
    // An empty key_ means none was set with SetKey, so the built-in key is used.
    conn_->open(fileName, key_.isEmpty() ? DatabaseKey() : key_);
    // Must come before CheckVersionTable, which finds userver only through the cached table names.
    RefreshTableList();
    CheckVersionTable(version);
    dbVersion_ = GetDbVersion();
    return true;
}

void TDBFunc::Disconnect() {
    if (conn_ && conn_->isOpen()) conn_->close();
}

bool TDBFunc::CreateDatabase(const QString& fileName) {
    return CreateDatabaseEx(fileName, DatabaseKey());
}

// Any DbError, such as an existing file, becomes false; a later Connect on that file throws its
// own error.
bool TDBFunc::CreateDatabaseEx(const QString& fileName, const QByteArray& password) {
    try {
        dal::Connection::createDatabase(fileName, password);
        return true;
    } catch (const dal::DbError&) {
        // The connect step that follows reports the problem.
        return false;
    }
}

bool TDBFunc::ExecSQL(const QString& sql, bool isDDL, const QVariantList& params) {
    try {
        if (!conn_) throw dal::DbError(tr("没有数据库连接"));
        // A missing connection is thrown and caught here like an engine error, so it too ends as a
        // warning and false.
        conn_->execute(PrepareStatement(sql, isAccess_, isDDL), params);
        return true;
    } catch (const dal::DbError& e) {
        warn(e.message());
        return false;
    }
}

void TDBFunc::OpenQuery(dal::Query& query, const QString& sql, const QVariantList& params) {
    if (!conn_ || !conn_->isOpen()) return;
    const dal::ControlsPause pause(&query);
    query.close();
    query.setSql(sql, params);
    query.open();
}

std::unique_ptr<dal::Query> TDBFunc::OpenSQL(const QString& sql, const QVariantList& params) {
    // The query is made even without a connection; callers tell by isOpen whether it ran, as
    // GetDbVersion does.
    auto query = std::make_unique<dal::Query>(conn_);
    OpenQuery(*query, sql, params);
    return query;
}

QStringList TDBFunc::LoadScript(const QString& resName, const QString& resType) const {
    QFile file(QStringLiteral(":/%1/%2").arg(resType, resName));
    if (!file.open(QIODevice::ReadOnly))
        throw dal::DbError(tr("找不到资源 %1/%2").arg(resType, resName));
    return SplitScript(QString::fromUtf8(file.readAll()));
}

QString TDBFunc::GetDbVersion() {
    const auto query = OpenSQL(QStringLiteral("select verno from userver"));
    // A closed query and an empty userver both give an empty version.
    if (!query->isOpen() || query->isEmpty()) return QString();
    query->first();
    return query->value(QStringLiteral("verno")).toString();
}

void TDBFunc::SetDbVersion(const QString& version) {
    ExecSQL(QStringLiteral("update userver set verno=?"), false, {version});
    dbVersion_ = version;
}

bool TDBFunc::NeedUpgrade(const QString& version) const {
    return VersionIsLower(dbVersion_, version);
}

bool TDBFunc::CheckVersionTable(const QString& version) {
    if (tableIndex(QStringLiteral("userver")) >= 0) return true;
    if (!ExecSQL(QStringLiteral("create table userver(verno varchar(20)) "), true)) return false;
    return ExecSQL(QStringLiteral("insert into userver(verno) values(?) "), false, {version});
}

void TDBFunc::RefreshTableList() {
    tables_ = conn_ ? conn_->tableNames() : QStringList();
    // One empty column list per table; changeColumn loads each on first use.
    columns_ = QVector<QStringList>(tables_.size());
}

bool TDBFunc::AddTable(const QString& tableName, const QString& sql) {
    if (tableIndex(tableName) >= 0) return false;
    // The table is recorded even when the statement fails; readColumns then finds no columns for
    // it.
    ExecSQL(sql, true);
    tables_.append(tableName);
    columns_.append(readColumns(tableName));
    return true;
}

bool TDBFunc::AddColumn(const QString& tableName, const QString& columnName, const QString& sql) {
    return changeColumn(tableName, columnName, sql, false);
}

bool TDBFunc::DropColumn(const QString& tableName, const QString& columnName, const QString& sql) {
    return changeColumn(tableName, columnName, sql, true);
}

// wantPresent is the state the column must be in: AddColumn runs only when it is absent,
// DropColumn only when it is present; otherwise false and no statement runs.
bool TDBFunc::changeColumn(const QString& tableName, const QString& columnName, const QString& sql,
                           bool wantPresent) {
    const int index = tableIndex(tableName);
    if (index < 0) return false;
    // Loaded here on first use: an unloaded list would claim that no column exists.
    if (columns_[index].isEmpty()) columns_[index] = readColumns(tables_.at(index));
    if (columns_.at(index).contains(columnName, Qt::CaseInsensitive) != wantPresent) return false;
    ExecSQL(sql, false);
    // Reread after the statement, so the cache shows what the file now holds, even when the
    // statement failed.
    columns_[index] = readColumns(tables_.at(index));
    return true;
}

int TDBFunc::tableIndex(const QString& tableName) const {
    for (int i = 0; i < tables_.size(); ++i)
        if (tables_.at(i).compare(tableName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList TDBFunc::readColumns(const QString& tableName) const {
    if (!conn_ || !conn_->isOpen()) return {};
    try {
        return conn_->columnNames(tableName);
    } catch (const dal::DbError&) {
        // A table whose creation failed has no columns to list.
        return {};
    }
}
