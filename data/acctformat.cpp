/*
 * Recognises which program wrote a CSV file from its header line and maps the file's columns onto
 * account fields. DetectFormat tries each entry of kLayouts in turn and takes the first whose
 * required names all occur in the header. optional() lets a layout lack certain columns, and
 * indexOf matches names trimmed and without regard to case. Field labels and keys are looked up by
 * the position of each AcctField, and KeePassXcHeader fixes the column order exports write.
 */
#include "data/acctformat.h"

#include <QCoreApplication>

namespace {

// An entry mapped to Count must be present to identify the layout but feeds no field, as with
// Bitwarden's "type" and Firefox's "httpRealm".
struct Layout {
    CsvFormat format;
    // The header names that identify the layout, each with the field it holds (Count: none).
    std::initializer_list<std::pair<const char*, AcctField>> columns;
};

// Names as the programs write them; matched without regard to case.
const Layout kLayouts[] = {
    {CsvFormat::KeePassXC,
     {{"Group", AcctField::Group},
      {"Title", AcctField::Name},
      {"Username", AcctField::User},
      {"Password", AcctField::Password},
      {"URL", AcctField::Url},
      {"Notes", AcctField::Notes},
      {"Created", AcctField::Created}}},
    {CsvFormat::Bitwarden,
     {{"folder", AcctField::Group},
      {"type", AcctField::Count},
      {"name", AcctField::Name},
      {"notes", AcctField::Notes},
      {"login_uri", AcctField::Url},
      {"login_username", AcctField::User},
      {"login_password", AcctField::Password}}},
    {CsvFormat::Chrome,
     {{"name", AcctField::Name},
      {"url", AcctField::Url},
      {"username", AcctField::User},
      {"password", AcctField::Password},
      {"note", AcctField::Notes}}},
    {CsvFormat::Firefox,
     {{"url", AcctField::Url},
      {"username", AcctField::User},
      {"password", AcctField::Password},
      {"httpRealm", AcctField::Count}}},
};

// Columns a layout may lack (older Chrome and Edge write no note, KeePassXC before 2.6 no dates).
bool optional(CsvFormat format, AcctField field) {
    // Only these two pairs may be missing. A KeePassXC header without Created is still taken as
    // KeePassXC, with Created left at -1.
    return (format == CsvFormat::Chrome && field == AcctField::Notes) ||
           (format == CsvFormat::KeePassXC && field == AcctField::Created);
}

// The leftmost match wins, so a repeated name maps to its first column. " Title" and "title" both
// match "Title".
int indexOf(const QStringList& header, const char* name) {
    for (int i = 0; i < header.size(); ++i)
        if (header.at(i).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace

bool ColumnMap::usable() const {
    return (*this)[AcctField::Name] >= 0 || (*this)[AcctField::User] >= 0 ||
           (*this)[AcctField::Url] >= 0;
}

// `map` is reset before the search, so Other leaves every column at -1, and the map is filled only
// from a layout that matched in full.
CsvFormat DetectFormat(const QStringList& header, ColumnMap* map) {
    *map = ColumnMap();
    // The order of kLayouts settles overlaps. A Firefox header (url, username, password,
    // httpRealm) fails Chrome for lack of "name" and is then taken as Firefox.
    for (const Layout& layout : kLayouts) {
        ColumnMap found;
        bool all = true;
        for (const auto& [name, field] : layout.columns) {
            const int index = indexOf(header, name);
            if (index < 0 && !optional(layout.format, field)) {
                all = false;
                break;
            }
            // A missing optional column stores -1, the same as the unfilled default.
            if (field != AcctField::Count) found[field] = index;
        }
        if (all) {
            *map = found;
            return layout.format;
        }
    }
    return CsvFormat::Other;
}

QString FormatName(CsvFormat format) {
    switch (format) {
        case CsvFormat::KeePassXC:
            return QStringLiteral("KeePassXC");
        case CsvFormat::Bitwarden:
            return QStringLiteral("Bitwarden");
        case CsvFormat::Chrome:
            return QStringLiteral("Chrome / Edge");
        case CsvFormat::Firefox:
            return QStringLiteral("Firefox");
        case CsvFormat::Other:
            break;
    }
    // Other is the only case given a translated word; the program names stay as they are.
    return QCoreApplication::translate("AcctFormat", "其他");
}

QString AcctFieldLabel(AcctField field) {
    // Indexed by AcctField's order and translated at call time from the marked source texts. Count
    // has no entry and gets an empty string.
    static const char* const labels[] = {
        QT_TRANSLATE_NOOP("AcctFormat", "分组"),    QT_TRANSLATE_NOOP("AcctFormat", "名称"),
        QT_TRANSLATE_NOOP("AcctFormat", "用户"),    QT_TRANSLATE_NOOP("AcctFormat", "密码"),
        QT_TRANSLATE_NOOP("AcctFormat", "网址"),    QT_TRANSLATE_NOOP("AcctFormat", "备注"),
        QT_TRANSLATE_NOOP("AcctFormat", "创建日期")};
    if (field == AcctField::Count) return QString();
    return QCoreApplication::translate("AcctFormat", labels[static_cast<int>(field)]);
}

QString AcctFieldKey(AcctField field) {
    // Same order as AcctField. These lower-case names are the keys the command line uses for the
    // fields.
    static const char* const keys[] = {"group", "name",  "user",   "password",
                                       "url",   "notes", "created"};
    if (field == AcctField::Count) return QString();
    return QLatin1String(keys[static_cast<int>(field)]);
}

QStringList KeePassXcHeader() {
    // TAcctExport::rows fills its ten cells in exactly this order, so the two must change
    // together.
    return {QStringLiteral("Group"),    QStringLiteral("Title"), QStringLiteral("Username"),
            QStringLiteral("Password"), QStringLiteral("URL"),   QStringLiteral("Notes"),
            QStringLiteral("TOTP"),     QStringLiteral("Icon"),  QStringLiteral("Last Modified"),
            QStringLiteral("Created")};
}
