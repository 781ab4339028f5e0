#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>

namespace dal {

// An error of the database engine or of the data-access layer; carries the engine's message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code) {}
    QString message() const { return message_; }
    int code() const { return code_; }  // SQLite result code, 0 when the layer raised it itself

private:
    QString message_;
    int code_;
};

// A batch or post that found a row changed or deleted by someone else since it was read.
// rows holds the values (in the query's column order) of each row that could not be written,
// as this copy has them, when the writer could name them.
class ConflictError : public DbError {
public:
    using DbError::DbError;
    ConflictError(const QString& message, QVector<QVector<QVariant>> rows)
        : DbError(message), rows_(std::move(rows)) {}
    const QVector<QVector<QVariant>>& rows() const { return rows_; }

private:
    QVector<QVector<QVariant>> rows_;
};

}  // namespace dal
