#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>

namespace dal {

// What went wrong, for the program's own layer to word: the layer itself holds no user text.
enum class ErrorKind {
    Worded,  // a text the program worded itself (DbError(QString)); message() is that text

    // The engine refused: detail() holds its own words, subject() where it happened if known.
    Engine,        // a refusal the program has no plainer words for
    Busy,          // another program holds the file (busy or locked)
    NotADatabase,  // wrong key, or not a database file at all
    Damaged,       // the file is corrupt
    DiskFull,
    ReadOnly,  // the file or folder cannot be written (read-only, permission)
    IoError,
    CannotOpen,

    // The file and its key; subject() is the file's path.
    NotConnected,
    FileMissing,
    FileExists,    // creating would overwrite it
    CannotCreate,  // detail(): the system's reason
    KeyRejected,   // the engine refused the key itself
    NoCipher,      // the engine cannot encrypt
    NewKeyEmpty,
    RekeyCopyDiffers,  // the re-encrypted copy does not hold every row
    RekeyCopyDamaged,  // subject(): the copy's path
    CannotReplace,
    FileReplaced,  // another program put a new file in its place

    // Queries and fields; subject() names the field (its label where the user sees it).
    QueryClosed,
    FieldMissing,
    FieldIndex,  // numbers(): the index
    FilterFieldMissing,
    FilterUnsupported,  // subject(): the filter's text
    NotInteger,
    NotNumber,
    FieldReadOnly,
    TooLong,         // numbers(): the field's size in characters
    ParameterCount,  // numbers(): placeholders, values given
    TooManyValues,   // more values than the statements' placeholders

    // Writing back; subject() is the table.
    NoTable,
    NoRowKey,
    Conflict,  // a row changed or deleted by someone else since it was read
};

// An error of the database engine or of the data-access layer: a kind, the engine's own words
// and the values a message needs. message() is the text the user sees, worded by the function
// the program installs with setErrorWording.
class DbError : public std::runtime_error {
public:
    // A text worded by the program (kind Worded).
    explicit DbError(const QString& message, int code = 0);
    DbError(ErrorKind kind, QString subject = {}, QString detail = {}, int code = 0,
            QList<qlonglong> numbers = {});

    ErrorKind kind() const { return kind_; }
    QString subject() const { return subject_; }
    QString detail() const { return detail_; }  // the engine's or the system's own words
    QList<qlonglong> numbers() const { return numbers_; }
    int code() const { return code_; }  // SQLite result code, 0 when the layer raised it itself
    // The file that was being opened when the engine refused, when that is not the subject.
    QString openedFile() const { return openedFile_; }
    // The same error, met while opening path.
    DbError whileOpening(const QString& path) const;

    // The text for the user: the installed wording's, or a plain technical one without it.
    QString message() const;

private:
    ErrorKind kind_;
    QString subject_;
    QString detail_;
    QList<qlonglong> numbers_;
    int code_;
    QString openedFile_;
};

// Installs the function that words errors for the user (the program's own layer sets it once
// at start). Returns the previous one.
using ErrorWording = std::function<QString(const DbError&)>;
ErrorWording setErrorWording(ErrorWording wording);

// A batch or post that found a row changed or deleted by someone else since it was read.
// rows holds the values (in the query's column order) of each row that could not be written,
// as this copy has them, when the writer could name them.
class ConflictError : public DbError {
public:
    explicit ConflictError(const QString& table) : DbError(ErrorKind::Conflict, table) {}
    ConflictError(const DbError& error, QVector<QVector<QVariant>> rows)
        : DbError(error), rows_(std::move(rows)) {}
    const QVector<QVector<QVariant>>& rows() const { return rows_; }

private:
    QVector<QVector<QVariant>> rows_;
};

}  // namespace dal
