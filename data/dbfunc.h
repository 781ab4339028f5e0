#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>

#include "data/sqlscript.h"

namespace dal {
class Connection;
class Query;
}  // namespace dal

// Where the helper's warnings go (a rejected statement). The program shows them in a warning box;
// a tool without windows prints them. Until a handler is set they go to the Qt log. Returns the
// handler that was set before.
using DbWarningHandler = std::function<void(const QString&)>;
DbWarningHandler SetDbWarningHandler(DbWarningHandler handler);

// Database kinds for TDBFunc::SetConnection: the program's own SQLCipher file, whose statements
// are written in the Jet dialect (translated by the data-access layer), or any other value: a
// server speaking Transact-SQL, whose DDL is converted before it is sent. The program binds only
// its own file; the server kind stays because the helper's contract (and its tests) keep both.
constexpr int DbTypeAccess = 1;

// A small helper over the data module's connection: creates and connects the database file,
// keeps the schema version in the table `userver`, splits script resources into statements,
// runs single statements with a warning on failure (see SetDbWarningHandler) and caches table and
// column names for upgrade steps. It does not own the connection.
class TDBFunc {
public:
    TDBFunc();
    ~TDBFunc();
    TDBFunc(const TDBFunc&) = delete;
    TDBFunc& operator=(const TDBFunc&) = delete;

    void SetConnection(dal::Connection* conn, int dbType);

    // Opens the file with the built-in key, creates `userver` with `version` when it is missing
    // and reads the stored version. Errors of the engine (missing file, wrong key, damaged or
    // locked file) propagate as dal::DbError. A nested call while one runs returns false and
    // does nothing.
    bool Connect(const QString& fileName, const QString& version);
    // The key Connect opens the file with; the built-in one unless set.
    void SetKey(const QByteArray& key) { key_ = key; }
    void Disconnect();

    // Creates a new encrypted file; false (and no message) when it cannot, e.g. when the file
    // already exists. An existing file is never touched.
    bool CreateDatabase(const QString& fileName);
    bool CreateDatabaseEx(const QString& fileName, const QByteArray& password);

    // Runs one statement without result rows, with `params` bound to its "?" placeholders. On an
    // engine error the message is shown as a warning and the result is false.
    bool ExecSQL(const QString& sql, bool isDDL, const QVariantList& params = {});

    // Reopens `query` on a new statement (nothing happens without an open connection).
    void OpenQuery(dal::Query& query, const QString& sql, const QVariantList& params = {});
    std::unique_ptr<dal::Query> OpenSQL(const QString& sql, const QVariantList& params = {});

    // Statements of the script resource ":/<type>/<name>". A missing resource throws
    // dal::DbError.
    QStringList LoadScript(const QString& resName, const QString& resType) const;

    QString GetDbVersion();
    void SetDbVersion(const QString& version);
    bool NeedUpgrade(const QString& version) const;
    bool CheckVersionTable(const QString& version);

    // Upgrade steps: no schema version needs one yet, but a file written by a later schema
    // version must be upgradable in place, so the steps stay ready (see TDM::UpgradeDatabase).
    void RefreshTableList();
    bool AddTable(const QString& tableName, const QString& sql);
    bool AddColumn(const QString& tableName, const QString& columnName, const QString& sql);
    bool DropColumn(const QString& tableName, const QString& columnName, const QString& sql);

    dal::Connection* Conn() const { return conn_; }
    bool IsAccess() const { return isAccess_; }
    bool Busy() const { return busy_; }
    QString DbVersion() const { return dbVersion_; }
    const QStringList& Tables() const { return tables_; }
    // Column names of Tables()[index]; empty until an upgrade step has loaded them.
    const QStringList& Columns(int index) const { return columns_.at(index); }

private:
    int tableIndex(const QString& tableName) const;
    QStringList readColumns(const QString& tableName) const;
    bool changeColumn(const QString& tableName, const QString& columnName, const QString& sql,
                      bool wantPresent);

    dal::Connection* conn_ = nullptr;
    bool isAccess_ = true;
    QStringList tables_;
    QVector<QStringList> columns_;
    bool busy_ = false;
    QString dbVersion_;
    QByteArray key_;
};
