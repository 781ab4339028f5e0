#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "data/acctformat.h"
#include "data/csvfile.h"

class TDM;

// One account as it will be imported, with what the preview must tell the user about it.
struct ImportRow {
    int line = 0;  // line of the file on which the row starts
    QString category, name, user, password, url, note;
    QString created;           // "yyyy-MM-dd HH:mm:ss" local time; empty: the time of import
    bool newCategory = false;  // the category does not exist yet and will be made
    bool duplicate = false;  // same 名称, 用户 and 网址 as a stored account or an earlier row
    QStringList tooLong;     // labels of the values longer than their column holds
    bool empty = false;      // nothing in any of the mapped columns
    bool include = true;     // the user's choice; starts false for flagged rows
};

// Import of accounts from a CSV file, in three steps: read the file, prepare the rows against the
// logged-in user's accounts and categories, write the chosen rows in one transaction. No windows:
// the accounts page and the command-line tool both drive it.
class TAcctImport {
public:
    // The longest name, user, password and category the columns hold.
    static constexpr int MaxLength = 50;

    bool readFile(const QString& path, CsvEncoding encoding);
    bool readBytes(const QByteArray& bytes, CsvEncoding encoding);
    const CsvReadError& error() const { return error_; }

    const QStringList& header() const { return header_; }
    int recordCount() const { return static_cast<int>(table_.rows.size()) - 1; }
    CsvFormat format() const { return format_; }
    const ColumnMap& columns() const { return map_; }
    void setColumns(const ColumnMap& map) { map_ = map; }

    // Builds rows() from the file, the user's stored accounts and the categories. Rows without a
    // group (or whose group is "全部") go to `fallbackCategory`. Throws dal::DbError.
    void prepare(TDM& dm, const QString& fallbackCategory);
    QVector<ImportRow>& rows() { return rows_; }
    const QVector<ImportRow>& rows() const { return rows_; }

    // Sets the choice of every duplicate / over-long row; other flags still hold a row back.
    void setImportDuplicates(bool on);
    void setImportTooLong(bool on);
    bool importDuplicates() const { return importDuplicates_; }
    bool importTooLong() const { return importTooLong_; }

    int includedCount() const;
    int duplicateCount() const;
    int tooLongCount() const;
    // Categories the chosen rows need that do not exist yet, in the order first met.
    QStringList newCategories() const;

    // Writes the chosen rows into the logged-in user's accounts, numbered after the stored ones,
    // and makes the missing categories, all in one transaction. `progress(done, total)` is called
    // as rows are written; when it returns false the import is undone and -1 returned. Any failure
    // throws dal::DbError and leaves the file as it was. Returns the number of rows written.
    int commit(TDM& dm, const std::function<bool(int, int)>& progress = {});

private:
    void applyChoices();

    CsvTable table_;
    CsvReadError error_;
    QStringList header_;
    CsvFormat format_ = CsvFormat::Other;
    ColumnMap map_;
    QVector<ImportRow> rows_;
    bool importDuplicates_ = false;
    bool importTooLong_ = false;
};
