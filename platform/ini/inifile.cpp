#include "ini/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <limits>

namespace ini {

namespace {

enum class Part { Section, Key, Value };

// Makes a name or value safe for one line of the file. Characters that would change the line's
// meaning are replaced before trimming, so what is written is exactly what reads back.
QString sanitized(QString text, Part part) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (part == Part::Key) text.replace(QLatin1Char('='), QLatin1Char(' '));
    if (part == Part::Section) text.remove(QLatin1Char(']'));
    text = text.trimmed();
    // Names stand at the start of a line, where the reader drops byte-order marks; a value
    // follows "=" and keeps them.
    const QChar bom(0xFEFF);
    if (part == Part::Section)
        while (text.startsWith(bom)) text = text.mid(1).trimmed();
    if (part == Part::Key) {
        // A key line starting like a section or a comment would not read back as a key.
        while (!text.isEmpty() &&
               (QStringLiteral("[;#").contains(text.front()) || text.front() == bom))
            text = text.mid(1).trimmed();
    }
    return text;
}

int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int> parseInteger(const QString& text) {
    const QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
        (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return std::nullopt;

    // Accumulate the magnitude in 64 bits and stop as soon as it cannot fit any more.
    const qint64 limit = negative ? qint64(std::numeric_limits<int>::max()) + 1
                                  : qint64(std::numeric_limits<int>::max());
    qint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = hexDigit(s[i]);
        if (digit < 0 || digit >= base) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

IniFile IniFile::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return IniFile();
    // A settings file this large is not ours; read nothing rather than hold it all in memory.
    if (file.size() > MaxFileSize) return IniFile();
    const QByteArray data = file.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize) return IniFile();
    return parse(data);
}

IniFile IniFile::parse(const QByteArray& data) {
    IniFile result;
    Section* current = nullptr;
    qsizetype start = 0;
    if (data.startsWith("\xEF\xBB\xBF")) start = 3;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        const qsizetype length = end - start;
        const qsizetype lineStart = start;
        start = end + 1;
        if (length > MaxLineLength) continue;

        QString line = QString::fromUtf8(data.constData() + lineStart, length).trimmed();
        // Byte-order marks at the start of a line are not part of a name (the decoder drops
        // one there by itself, but not one behind a blank).
        while (line.startsWith(QChar(0xFEFF))) line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;

        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            if (close < 0) continue;  // not a section line: skipped
            const QString name = line.mid(1, close - 1).trimmed();
            current = result.findSection(name);
            if (!current) {
                result.sections_.append(Section{name, {}});
                current = &result.sections_.last();
            }
            continue;
        }

        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;  // no key: skipped
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty()) continue;
        if (!current) {
            result.sections_.append(Section{QString(), {}});
            current = &result.sections_.last();
        }
        // Ini readers answer with the first of two equal keys; keep only that one.
        if (!findEntry(*current, key))
            current->entries.append(Entry{key, line.mid(eq + 1).trimmed()});
    }
    return result;
}

QByteArray IniFile::serialize() const {
    auto entriesOf = [](const Section& section) {
        QByteArray text;
        for (const Entry& entry : section.entries)
            text += entry.key.toUtf8() + '=' + entry.value.toUtf8() + '\n';
        return text;
    };
    // Keys that belong to no section can only be written before the first section line.
    QByteArray out;
    if (const Section* loose = findSection(QString())) out += entriesOf(*loose);
    for (const Section& section : sections_) {
        if (section.name.isEmpty()) continue;
        if (!out.isEmpty()) out += '\n';
        out += '[' + section.name.toUtf8() + "]\n" + entriesOf(section);
    }
    return out;
}

bool IniFile::save(const QString& path, QString* error) const {
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // A new file is its owner's alone, whatever the umask; an existing one keeps its mode.
    if (isNew) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = serialize();
    if (file.write(data) != data.size()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    for (Section& section : sections_)
        if (section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    for (const Section& section : sections_)
        if (section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
    return nullptr;
}

const IniFile::Entry* IniFile::findEntry(const Section& section, const QString& key) {
    for (const Entry& entry : section.entries)
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) return &entry;
    return nullptr;
}

bool IniFile::hasSection(const QString& section) const {
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    return s && findEntry(*s, key);
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Section& section : sections_) names.append(section.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Entry& entry : s->entries) names.append(entry.key);
    return names;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const Section* s = findSection(section);
    const Entry* e = s ? findEntry(*s, key) : nullptr;
    return e ? e->value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const Section* s = findSection(section);
    const Entry* e = s ? findEntry(*s, key) : nullptr;
    if (!e) return defaultValue;
    return parseInteger(e->value).value_or(defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString cleanSection = sanitized(section, Part::Section);
    const QString cleanKey = sanitized(key, Part::Key);
    if (cleanKey.isEmpty()) return;
    const QString cleanValue = sanitized(value, Part::Value);

    Section* s = findSection(cleanSection);
    if (!s) {
        sections_.append(Section{cleanSection, {}});
        s = &sections_.last();
    }
    for (Entry& entry : s->entries) {
        if (entry.key.compare(cleanKey, Qt::CaseInsensitive) == 0) {
            entry.value = cleanValue;
            return;
        }
    }
    s->entries.append(Entry{cleanKey, cleanValue});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::eraseSection(const QString& section) {
    for (int i = 0; i < sections_.size(); ++i) {
        if (sections_[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            sections_.remove(i);
            return;
        }
    }
}

}  // namespace ini
