#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The CSV layouts of other password keepers and browsers, recognised by their header line, and
// the mapping of a file's columns onto the fields of an account.

enum class AcctField { Group, Name, User, Password, Url, Notes, Created, Count };
constexpr int AcctFieldCount = static_cast<int>(AcctField::Count);

enum class CsvFormat { Other, KeePassXC, Bitwarden, Chrome, Firefox };

// For each account field, the file's column that holds it, or -1.
struct ColumnMap {
    std::array<int, AcctFieldCount> column;
    ColumnMap() { column.fill(-1); }
    int& operator[](AcctField f) { return column[static_cast<size_t>(f)]; }
    int operator[](AcctField f) const { return column[static_cast<size_t>(f)]; }
    // A file can be read when at least the name, the user or the address is known.
    bool usable() const;
};

// Recognises a header line; `map` gets the columns of the recognised layout (empty for Other).
CsvFormat DetectFormat(const QStringList& header, ColumnMap* map);
QString FormatName(CsvFormat format);

// The field's name in the window ("名称", "用户", ...).
QString AcctFieldLabel(AcctField field);
// The field's name on the command line ("name", "user", ...).
QString AcctFieldKey(AcctField field);

// KeePassXC's own CSV header, the layout exports are written in.
QStringList KeePassXcHeader();
