#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// Reading and writing CSV text (RFC 4180: comma, double quotes, doubled quotes inside quoted
// fields, line breaks inside quoted fields, CR LF or LF line ends) through libcsv.

enum class CsvEncoding { Utf8, Gbk };

struct CsvTable {
    QList<QStringList> rows;  // the header line is rows[0]
    QVector<int> lines;       // the line (1-based) on which each row starts
};

struct CsvReadError {
    int line = 0;           // 1-based line of the fault
    QString message;        // one plain sentence for the user
    bool mayBeGbk = false;  // not UTF-8, but reads as GBK text without a fault
};

// Decodes and parses a whole file. A leading UTF-8 byte-order mark is skipped. Blank lines are
// skipped; every other row must have as many fields as the first. Fields are kept exactly as
// written: no blanks are trimmed. Returns false (and fills `error`) on the first fault.
bool ReadCsv(const QByteArray& bytes, CsvEncoding encoding, CsvTable* table, CsvReadError* error);

// CSV text of the rows, UTF-8 without a byte-order mark, every field quoted, "\n" line ends.
QByteArray WriteCsv(const QList<QStringList>& rows);
