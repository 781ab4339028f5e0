#pragma once

#include <QString>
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
class ConflictError : public DbError {
public:
    using DbError::DbError;
};

}  // namespace dal
