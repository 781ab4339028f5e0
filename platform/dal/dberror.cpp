/*
 * Builds the layer's errors and turns them into user text: a Worded error carries its own text,
 * and any other kind is worded by the one function installed through setErrorWording. Without such
 * a function it falls back to a technical line, which is also what what() returns. The installed
 * function is shared by every error and read again at each message() call.
 */
#include "dal/dberror.h"

namespace dal {

namespace {

// A function-local static, so the wording exists on first use whatever order the program's globals
// start in.
ErrorWording& installedWording() {
    static ErrorWording wording;
    return wording;
}

// For logs and for a program that installed no wording: the kind's number and the values.
QString technicalText(ErrorKind kind, const QString& subject, const QString& detail,
                      const QList<qlonglong>& numbers) {
    // Example: subject "Name", numbers {40} and detail "x" give "database error <kind's number>:
    // Name 40 (x)".
    QString text = QStringLiteral("database error %1").arg(int(kind));
    if (!subject.isEmpty()) text += QStringLiteral(": ") + subject;
    for (qlonglong n : numbers) text += QStringLiteral(" %1").arg(n);
    if (!detail.isEmpty()) text += QStringLiteral(" (") + detail + u')';
    return text;
}

}  // namespace

DbError::DbError(const QString& message, int code)
    : std::runtime_error(message.toStdString()),
      kind_(ErrorKind::Worded),
      subject_(message),
      code_(code) {}

DbError::DbError(ErrorKind kind, QString subject, QString detail, int code,
                 QList<qlonglong> numbers)
    : std::runtime_error(technicalText(kind, subject, detail, numbers).toStdString()),
      kind_(kind),
      subject_(std::move(subject)),
      detail_(std::move(detail)),
      numbers_(std::move(numbers)),
      code_(code) {}

DbError DbError::whileOpening(const QString& path) const {
    DbError error(*this);
    error.openedFile_ = path;
    return error;
}

QString DbError::message() const {
    if (kind_ == ErrorKind::Worded) return subject_;
    const ErrorWording& wording = installedWording();
    if (wording) return wording(*this);
    QString text = QString::fromStdString(what());
    if (!openedFile_.isEmpty()) text += QStringLiteral(": ") + openedFile_;
    return text;
}

ErrorWording setErrorWording(ErrorWording wording) {
    ErrorWording previous = std::move(installedWording());
    installedWording() = std::move(wording);
    return previous;
}

}  // namespace dal
