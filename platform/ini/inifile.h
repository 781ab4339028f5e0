#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace ini {

// A plain ini file held in memory: "[section]" lines and "key=value" lines, UTF-8 on disk.
// Keys and values are kept literally (no quoting, no escapes), so "grid.acctname=1,2,3" and
// "(Default)=18,1" read back as written by any ini reader. Section and key names match without
// regard to case, as ini readers do; their spelling is kept as first seen.
//
// Reading is tolerant: CRLF or LF, a UTF-8 byte-order mark, blank lines, ";" and "#" comments
// and lines that are neither a section nor a key are skipped. A file larger than MaxFileSize,
// or one that cannot be read, counts as empty; a line longer than MaxLineLength is skipped.
// Comments and skipped lines are not written back.
class IniFile {
public:
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
    static constexpr int MaxLineLength = 64 * 1024;

    IniFile() = default;

    // Reads the file; a missing, unreadable or oversized file gives an empty IniFile.
    static IniFile load(const QString& path);
    static IniFile parse(const QByteArray& data);
    QByteArray serialize() const;

    // Writes the whole file atomically (temporary file in the same folder, then rename), so an
    // interrupted write leaves the previous file intact. False, with a reason, on failure.
    bool save(const QString& path, QString* error = nullptr) const;

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // The value as a strict 32-bit integer (see parseInteger), else the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;

    // Line breaks in keys and values, and "=" in keys, would break the file's structure and
    // are replaced by spaces. An empty key is ignored.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void eraseSection(const QString& section);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;  // empty for keys before the first section line
        QVector<Entry> entries;
    };

    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    static const Entry* findEntry(const Section& section, const QString& key);

    QVector<Section> sections_;
};

// Optional sign, then decimal digits or "0x"/"0X" and hexadecimal digits, ASCII only, nothing
// else but surrounding blanks; the value must fit in a signed 32-bit integer.
std::optional<int> parseInteger(const QString& text);

}  // namespace ini
