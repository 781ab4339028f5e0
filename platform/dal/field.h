#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace dal {

enum class FieldType { Integer, Real, Text, Memo, DateTime, Blob };

// The definition of one column of a query. The layer fills name, type, size, readOnly and
// autoIncrement from the table at open; the owner of the query adds the rest through
// Query::defineField, which is applied again at every open.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;  // characters allowed, from varchar(n); 0 = no limit
    bool readOnly = false;
    bool autoIncrement = false;
    bool primaryKey = false;
    // A value the program derives from the row's place in a list (a running number): written
    // like any other, but never compared when a write finds its row again, so two copies that
    // both renumber a list do not conflict over it.
    bool derived = false;

    QString label;          // column title; empty = the name
    int displayWidth = 0;   // in characters; 0 = none given
    QString displayFormat;  // date format such as "YYYY-MM-DD"; empty = stored text
    // The text shown and edited for a value; empty = the value as text (with displayFormat).
    std::function<QString(const QVariant& value)> getText;
    // Set for a secret (a password): true while its values are shown masked. Its editor then
    // echoes dots, and never hands the text to the window system's selection.
    std::function<bool()> masked;

    bool isMemo() const { return type == FieldType::Memo; }
    bool isSecret() const { return bool(masked); }
    QString title() const { return label.isEmpty() ? name : label; }
};

}  // namespace dal
