#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A new database with its default rows, made once: tests start from a copy of it, since making
// one derives the key several times.
class TemplateDatabase {
public:
    TemplateDatabase();
    QString path() const { return dir_.filePath(QStringLiteral("data.db")); }
    bool copyTo(const QString& file) const;

private:
    QTemporaryDir dir_;
};

}  // namespace testing_support
