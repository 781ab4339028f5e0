#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "dal/connection.h"
#include "dal/query.h"
#include "dal/querymodel.h"
#include "security/passwordhealth.h"

class TDBFunc;
namespace dal {
class ConflictError;
}

// The data module: the one connection to the database file, the queries through which the
// windows see it, the logged-in user and the show-passwords flag. Every statement of the program
// is sent from here (or from the helper it owns). Data-access errors are not caught here: they
// reach the window that started the operation as dal::DbError.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // Opens the file, or creates and fills it when it does not exist. An existing file that
    // cannot be opened is left exactly as it is and the error propagates.
    void OpenDatabase(const QString& fileName);
    // Saves the shown accounts and closes the connection; nothing happens if never opened.
    void CloseDatabase();
    // Closes the connection without saving: every unsaved change of every list is dropped.
    // The way out after a save failed and the user chose to end anyway.
    void CloseDatabaseDiscarding();

    // The key OpenDatabase opens an existing file with: the built-in key unless set (a key made
    // from the file's passphrase, see data/filekey.h).
    void SetFileKey(const QByteArray& key);
    QByteArray FileKey() const { return fileKey_; }
    bool HasPassphrase() const;
    // Saves the shown accounts, then encrypts the whole file again with newKey (crash-safe, see
    // dal::Connection::rekey). The built-in key removes the passphrase.
    void ChangeFileKey(const QByteArray& newKey);

    bool Login(const QString& userName, const QString& password, int remember);
    // Forgets the logged-in user and every row read for them, without saving: the caller has
    // saved first. The connection stays open for the next login.
    void Logout();
    void OpenUserList();
    void QueryAccounts(const QString& category, const QString& searchText);
    QStringList GetCategoryList();
    void OpenCategoryList();

    // Appends `count` rows, each with `fieldName` (when not empty) set to `value`, and posts them.
    void AppendRows(dal::Query* query, int count, const QString& value,
                    const QString& fieldName = QString());
    void DeleteRecord(dal::Query* query);
    // Whether the open query's field can hold the text (its size allows it).
    static bool FitsField(const dal::Query* query, const QString& fieldName, const QString& value);

    // A conflict with another running copy is thrown as a dal::ConflictError whose message
    // names the accounts concerned.
    void SaveAccounts();
    // Drops the shown list with its unsaved changes, without saving; QueryAccounts then reads
    // it again from the file. The way out after a conflict the user does not want to resolve.
    void DiscardAccountChanges();
    void SaveData();
    // Numbers the rows whose `keyField` is not empty 1, 2, 3 ... in list order and writes the
    // cached changes in one batch.
    void SaveRecords(dal::Query* query, const QString& keyField = QString());

    // The logged-in user's accounts for the password check: those the file holds, with the
    // shown list's rows (edits, new rows, deletions not yet saved) in place of their stored
    // versions. Rows without an account user are left out, as a save leaves them out.
    QVector<security::HealthEntry> AccountsForCheck();
    // Rows of the shown account list that the next save leaves out although something was
    // typed into them: new or changed rows with an empty account user and another cell filled.
    QVector<int> RowsDroppedAtSave() const;
    // How many accounts, of every user, are filed under the category name.
    int CountAccountsOfCategory(const QString& name);
    // How many saves of the account list have written something to the file so far.
    int WrittenSaves() const { return writtenSaves_; }

    void AddCategory(const QString& name);
    void AddUser(const QString& userName, const QString& password, int remember);
    std::unique_ptr<dal::Query> NewQuery();

    // The hidden name under which a new file is built before it is renamed into place.
    static QString CreationTempName(const QString& fileName);
    // Removes what an interrupted creation of fileName left in its folder: files with the
    // temporary name of CreationTempName (and their journals) not written for a minute. Nothing
    // else is touched.
    static void RemoveCreationLeftovers(const QString& fileName);
    static constexpr int kLeftoverAgeSeconds = 60;

    void CreateDefaultData();
    // The schema script resource ":/SQL/<name>" that CreateDefaultData runs; "DATA" unless set
    // (another name tries a creation whose script is missing).
    void SetSchemaScript(const QString& name) { schemaScript_ = name; }
    void UpgradeDatabase();

    // Handlers of the queries.
    void qracctinfoBeforeClose(dal::Query& dataSet);
    void qracctinfoBeforePost(dal::Query& dataSet);
    QString qracctinfoacctpwdGetText(const QVariant& value) const;
    QString qruseruserpwdGetText(const QVariant& value) const;
    void qraccttypeAfterWrite(dal::Query& dataSet);

    TDBFunc* DBFunc() const { return dbFunc_.get(); }

    // Components, owned by the module (the connection outlives the queries, which outlive their
    // data sources).
    std::unique_ptr<dal::Connection> conn;
    dal::Query* qracctinfo = nullptr;
    dal::QueryModel* dsacctinfo = nullptr;
    dal::Query* qruser = nullptr;
    dal::QueryModel* dsuser = nullptr;
    dal::Query* qrSysCfg = nullptr;
    dal::Query* qraccttype = nullptr;
    dal::QueryModel* dsaccttype = nullptr;

    // Run-time state.
    QString UserID;
    QString UserName;

    // Whether the accounts' passwords show as typed (else "***"); hidden again at every logout.
    bool ShowPwd() const { return showPwd_; }
    void SetShowPwd(bool shown);

signals:
    // The accounts' passwords are now shown or hidden: views of the accounts repaint.
    void showPwdChanged(bool shown);

public:
private:
    dal::Query* makeQuery(const QString& name, const QString& table,
                          dal::LockType lockType = dal::LockType::Optimistic);
    dal::QueryModel* makeSource(dal::Query* query, const QString& name);
    void defineFields();
    void attachHandlers();
    void createFile(const QString& fileName);
    TDBFunc& helper() const;  // throws dal::DbError before OpenDatabase
    void closeConnection();
    bool SaveNumberedList(dal::Query* query, const QString& keyField);
    static void requireWritable(const QString& path);  // throws dal::DbError with the reason
    QString AccountConflictText(const dal::ConflictError& error) const;

    void removeStaleCopies(const QString& fileName) const;

    std::unique_ptr<TDBFunc> dbFunc_;
    QByteArray fileKey_;
    bool scriptFailed_ = false;
    bool showPwd_ = false;
    QString schemaScript_ = QStringLiteral("DATA");
    int writtenSaves_ = 0;
};

extern TDM* DM;
