#include "data/dbfunc.h"

#include <QFile>

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "forms/pubfunc.h"

namespace {

bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

int versionPart(const QStringList& parts, int i) {
    if (i >= parts.size()) return 0;
    bool ok = false;
    const int n = parts.at(i).toInt(&ok, 10);
    return ok ? n : 0;
}

// Clears the flag when the scope ends, also when an error leaves it.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

QString TrimBlanks(const QString& text) {
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin))) ++begin;
    while (end > begin && isBlank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

QStringList SplitScript(const QString& text) {
    QStringList statements;
    QString buffer;
    auto takeLine = [&](const QString& line) {
        if (TrimBlanks(line).startsWith(QLatin1String("//"))) return;
        buffer += line;
        if (line.contains(QLatin1Char(';'))) {
            statements.append(buffer);
            buffer.clear();
        }
    };
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        takeLine(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) takeLine(text.mid(start));
    // Whatever is left in the buffer has no closing ";" and is not a statement.
    return statements;
}

bool VersionIsLower(const QString& stored, const QString& wanted) {
    if (stored == wanted) return false;
    const QStringList a = stored.split(QLatin1Char('.'));
    const QStringList b = wanted.split(QLatin1Char('.'));
    const int parts = std::max(a.size(), b.size());
    for (int i = 0; i < parts; ++i) {
        const int x = versionPart(a, i);
        const int y = versionPart(b, i);
        if (x < y) return true;
        if (x > y) return false;
    }
    return false;
}

QString ConvertDDL(const QString& sql) {
    static const QString keyStart = QStringLiteral("ID COUNTER");
    static const QString keyEnd = QStringLiteral("PRIMARY KEY,");
    QString result = sql;
    const int from = result.indexOf(keyStart, 0, Qt::CaseSensitive);
    const int to = result.indexOf(keyEnd, 0, Qt::CaseSensitive);
    if (from >= 0 && to >= 0) {
        // Taken as written even when "PRIMARY KEY," comes first: then the stretch is empty or
        // runs backwards, and nothing is replaced.
        const int length = to + keyEnd.size() - from;
        if (length > 0) {
            const QString stretch = result.mid(from, length);
            result.replace(stretch, QStringLiteral("ID int identity(1,1), "), Qt::CaseSensitive);
        }
    }
    result.replace(QStringLiteral(" memo"), QStringLiteral(" text"), Qt::CaseSensitive);
    return result;
}

QString PrepareStatement(const QString& sql, bool isAccess, bool isDDL) {
    QString text = sql;
    if (!isAccess) {
        if (isDDL) {
            text = ConvertDDL(text);
        } else {
            text.replace(QStringLiteral("delete *"), QStringLiteral(" delete "), Qt::CaseSensitive);
            text.replace(QStringLiteral(" memo"), QStringLiteral(" text"), Qt::CaseSensitive);
        }
    }
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r"), Qt::CaseSensitive);
    return text;
}

TDBFunc::TDBFunc() = default;
TDBFunc::~TDBFunc() = default;

void TDBFunc::SetConnection(dal::Connection* conn, int dbType) {
    conn_ = conn;
    isAccess_ = dbType == DbTypeAccess;
}

bool TDBFunc::Connect(const QString& fileName, const QString& version) {
    if (busy_) return false;
    BusyScope busy(busy_);
    if (!conn_) throw dal::DbError(QStringLiteral("没有数据库连接"));
    conn_->close();
    conn_->open(fileName, DatabaseKey());
    RefreshTableList();
    CheckVersionTable(version);
    dbVersion_ = GetDbVersion();
    // The engine keeps no lock file beside the database, so there is nothing to hide.
    return true;
}

void TDBFunc::Disconnect() {
    if (conn_ && conn_->isOpen()) conn_->close();
}

bool TDBFunc::CreateDatabase(const QString& fileName) {
    return CreateDatabaseEx(fileName, DatabaseKey());
}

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
        if (!conn_) throw dal::DbError(QStringLiteral("没有数据库连接"));
        conn_->execute(PrepareStatement(sql, isAccess_, isDDL), params);
        return true;
    } catch (const dal::DbError& e) {
        ShowWarnMsg(e.message());
        return false;
    }
}

void TDBFunc::OpenQuery(dal::Query& query, const QString& sql, const QVariantList& params) {
    if (!conn_ || !conn_->isOpen()) return;
    query.disableControls();
    struct Resume {
        dal::Query& q;
        ~Resume() { q.enableControls(); }
    } resume{query};
    query.close();
    query.setSql(sql, params);
    query.open();
}

std::unique_ptr<dal::Query> TDBFunc::OpenSQL(const QString& sql, const QVariantList& params) {
    auto query = std::make_unique<dal::Query>(conn_);
    OpenQuery(*query, sql, params);
    return query;
}

QStringList TDBFunc::LoadScript(const QString& resName, const QString& resType) const {
    QFile file(QStringLiteral(":/%1/%2").arg(resType, resName));
    if (!file.open(QIODevice::ReadOnly))
        throw dal::DbError(QStringLiteral("找不到资源 %1/%2").arg(resType, resName));
    return SplitScript(QString::fromUtf8(file.readAll()));
}

QString TDBFunc::GetDbVersion() {
    const auto query = OpenSQL(QStringLiteral("select verno from userver"));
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
    columns_ = QVector<QStringList>(tables_.size());
}

bool TDBFunc::AddTable(const QString& tableName, const QString& sql) {
    if (tableIndex(tableName) >= 0) return false;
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

bool TDBFunc::changeColumn(const QString& tableName, const QString& columnName, const QString& sql,
                           bool wantPresent) {
    const int index = tableIndex(tableName);
    if (index < 0) return false;
    // Loaded here on first use: an unloaded list would claim that no column exists.
    if (columns_[index].isEmpty()) columns_[index] = readColumns(tables_.at(index));
    if (columns_.at(index).contains(columnName, Qt::CaseInsensitive) != wantPresent) return false;
    ExecSQL(sql, false);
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
