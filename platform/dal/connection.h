#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct sqlite3;

namespace dal {

// One open SQLCipher database file. Every failure throws dal::DbError with the engine's message.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing encrypted file with the raw key bytes and reads once, so that a wrong key
    // or a file that is not a database fails here. Never creates or changes a file.
    void open(const QString& path, const QByteArray& key);
    // Creates a new, empty encrypted file. Refuses (throws) when the path already exists.
    static void createDatabase(const QString& path, const QByteArray& key);

    void close();
    bool isOpen() const;
    // True when the engine could open the file for reading only (a read-only file or mount).
    bool isReadOnly() const;
    QString path() const;

    // Encrypts the whole file again with newKey, safely against a crash or a kill: the data is
    // copied under the new key into a new file beside it, checked, and renamed over the old one
    // in one step, while a write lock on the old file keeps other connections from changing it.
    // Killed at any moment, the path holds either the old file or the new one, each complete.
    // Afterwards the connection is open on the new file. On an error nothing has changed.
    void rekey(const QByteArray& newKey);
    // True when the path no longer names the file this connection has open (another program
    // re-encrypted it): what is written here would be lost.
    bool fileReplaced() const;

    // The command timeout, used as the engine's busy timeout. Default 8 seconds.
    void setCommandTimeout(int seconds);
    int commandTimeout() const;

    // Runs one statement written in the Jet dialect (translated, see jetdialect.h) with the
    // values bound to its "?" placeholders. Returns the number of rows changed.
    int execute(const QString& sql, const QVariantList& params = {});

    // Table names without the engine's own tables, and a table's column names, in order.
    QStringList tableNames() const;
    QStringList columnNames(const QString& table) const;

    sqlite3* handle() const;

private:
    sqlite3* db_ = nullptr;
    QString path_;
    QByteArray key_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    int commandTimeout_ = 8;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back in the destructor unless committed. Inside a
// transaction already open on the connection it becomes a savepoint of that transaction, so
// that its own work is still all or nothing.
class Transaction {
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& conn_;
    bool done_ = false;
    bool nested_ = false;
};

}  // namespace dal
