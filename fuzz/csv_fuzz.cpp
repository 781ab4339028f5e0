// The CSV reader over arbitrary bytes, as UTF-8 and as GBK: no crash; a fault names a line of the
// input; a file that reads has rows of one width, and writing them out reads back the same rows.
#include <QByteArray>

#include "data/csvfile.h"
#include "support/check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Line breaks as the reader counts them: LF, CR LF or a lone CR.
    const int lines =
        static_cast<int>(bytes.count('\n') + bytes.count('\r') - bytes.count("\r\n")) + 1;
    for (const CsvEncoding encoding : {CsvEncoding::Utf8, CsvEncoding::Gbk}) {
        CsvTable table;
        CsvReadError error;
        if (!ReadCsv(bytes, encoding, &table, &error)) {
            FUZZ_CHECK(table.rows.isEmpty(), error.message);
            FUZZ_CHECK(!error.message.isEmpty(), QString::fromUtf8(bytes));
            // GBK turns into UTF-8 first, which keeps the line breaks.
            FUZZ_CHECK(error.line >= 0 && error.line <= lines, error.message);
            continue;
        }
        FUZZ_CHECK(!table.rows.isEmpty(), QString::fromUtf8(bytes));
        FUZZ_CHECK(table.lines.size() == table.rows.size(), QString::fromUtf8(bytes));
        for (const QStringList& row : table.rows)
            FUZZ_CHECK(row.size() == table.rows.first().size(), row.join(QLatin1Char(',')));
        CsvTable again;
        CsvReadError againError;
        const QByteArray written = WriteCsv(table.rows);
        FUZZ_CHECK(ReadCsv(written, CsvEncoding::Utf8, &again, &againError),
                   againError.message + QStringLiteral(" / ") + QString::fromUtf8(written));
        FUZZ_CHECK(again.rows == table.rows, QString::fromUtf8(written));
    }
    return 0;
}
