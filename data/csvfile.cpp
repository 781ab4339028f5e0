#include "data/csvfile.h"

#include <csv.h>

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("CsvFile", text);
}

// Where the line that begins at `start` ends, its line break included. A line ends in LF, CR LF
// or a lone CR (old Mac files), as libcsv ends a row.
qsizetype lineEnd(const QByteArray& bytes, qsizetype start) {
    for (qsizetype i = start; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n') return i + 1;
        if (bytes.at(i) == '\r')
            return i + 1 < bytes.size() && bytes.at(i + 1) == '\n' ? i + 2 : i + 1;
    }
    return bytes.size();
}

// The 1-based line of the first byte that is not UTF-8, or 0 when all of it is. A multi-byte
// sequence never holds a line break, so each line is checked on its own.
int firstNonUtf8Line(const QByteArray& bytes) {
    int line = 1;
    for (qsizetype start = 0; start < bytes.size(); ++line) {
        const qsizetype end = lineEnd(bytes, start);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder works when its result is taken, so the text is kept until checked.
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(start, end - start));
        if (decoder.hasError()) return line;
        start = end;
    }
    return 0;
}

// True when the bytes are GBK text: they decode without a fault, to no private-use character
// (where the converter puts bytes GBK does not define) and encode back to the same bytes (a cut
// double-byte character at the end would be dropped silently otherwise).
bool decodeGbk(const QByteArray& bytes, QString* text) {
    QStringDecoder decoder("GBK");
    if (!decoder.isValid()) return false;
    *text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
    for (const QChar ch : *text)
        if (ch.category() == QChar::Other_PrivateUse || ch == QChar::ReplacementCharacter)
            return false;
    QStringEncoder encoder("GBK");
    const QByteArray back = encoder.encode(*text);
    return !encoder.hasError() && back == bytes;
}

// Collects libcsv's fields and rows, noting the line on which each row starts.
struct Collector {
    QList<QStringList>* rows;
    QVector<int>* lines;
    QStringList fields;
    // QString::fromUtf8 drops a leading U+FEFF, which may be part of a field as typed; a file's
    // own byte-order mark never reaches the parser.
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom};
    int line = 1;      // line being fed
    int rowStart = 0;  // line of the row being collected; 0 between rows

    // Called before each line is fed: a row begins on the first non-blank line after the last.
    void startLine(QByteArrayView text) {
        if (rowStart != 0) return;
        for (const char ch : text)
            if (ch != '\r' && ch != '\n') {
                rowStart = line;
                return;
            }
    }
    static void onField(void* data, size_t size, void* self) {
        auto* c = static_cast<Collector*>(self);
        c->fields.append(c->decoder.decode(
            QByteArrayView(static_cast<const char*>(data), static_cast<qsizetype>(size))));
    }
    static void onRow(int, void* self) {
        auto* c = static_cast<Collector*>(self);
        c->rows->append(c->fields);
        c->lines->append(c->rowStart == 0 ? c->line : c->rowStart);
        c->fields.clear();
        c->rowStart = 0;
    }
};

// libcsv trims blanks around unquoted fields by default; a password may end in one.
int noSpace(unsigned char) {
    return 0;
}

struct ParserFree {
    void operator()(csv_parser* p) const {
        csv_free(p);
        delete p;
    }
};

}  // namespace

namespace {

bool readCsv(const QByteArray& bytes, CsvEncoding encoding, CsvTable* table, CsvReadError* error) {
    *error = CsvReadError();
    QByteArray utf8 = bytes;
    if (encoding == CsvEncoding::Gbk) {
        QString text;
        if (!decodeGbk(bytes, &text)) {
            error->line = 1;
            error->message = tr("文件不是 GBK 编码的文本。");
            return false;
        }
        utf8 = text.toUtf8();
    }
    if (encoding == CsvEncoding::Utf8) {
        if (const int bad = firstNonUtf8Line(utf8)) {
            QString ignored;
            error->line = bad;
            error->mayBeGbk = decodeGbk(bytes, &ignored);
            error->message = error->mayBeGbk
                                 ? tr("第 %1 行不是 UTF-8 文本，文件可能是 GBK 编码的。").arg(bad)
                                 : tr("第 %1 行不是 UTF-8 文本。").arg(bad);
            return false;
        }
    }

    std::unique_ptr<csv_parser, ParserFree> parser(new csv_parser);
    if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
        error->message = tr("内存不足，无法读取文件。");
        return false;
    }
    csv_set_space_func(parser.get(), noSpace);
    Collector collector;
    collector.rows = &table->rows;
    collector.lines = &table->lines;
    // Fed one line at a time so that a fault can be placed on its line.
    qsizetype start = 0;
    while (start < utf8.size()) {
        const qsizetype end = lineEnd(utf8, start);
        QByteArrayView text = QByteArrayView(utf8).sliced(start, end - start);
        // A byte-order mark where a row may begin is a file's own mark (files joined into one
        // keep a mark on each part), not text; inside a field it is text and stays.
        if (collector.rowStart == 0 && text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
        const size_t len = static_cast<size_t>(text.size());
        collector.startLine(text);
        if (csv_parse(parser.get(), text.data(), len, Collector::onField, Collector::onRow,
                      &collector) != len) {
            error->line = collector.line;
            error->message = tr("第 %1 行不是正确的 CSV：%2")
                                 .arg(collector.line)
                                 .arg(csv_error(parser.get()) == CSV_EPARSE ? tr("引号的用法不对。")
                                                                            : tr("内存不足。"));
            return false;
        }
        start = end;
        ++collector.line;
    }
    // A last row without a line break ends on the last line.
    if (collector.line > 1) --collector.line;
    if (csv_fini(parser.get(), Collector::onField, Collector::onRow, &collector) != 0) {
        const int line = collector.rowStart ? collector.rowStart : collector.line;
        error->line = line;
        error->message = tr("第 %1 行开始的引号到文件末尾也没有结束。").arg(line);
        return false;
    }
    if (table->rows.isEmpty()) {
        error->line = 1;
        error->message = tr("文件是空的。");
        return false;
    }
    const qsizetype width = table->rows.first().size();
    for (int i = 1; i < table->rows.size(); ++i) {
        if (table->rows.at(i).size() != width) {
            error->line = table->lines.at(i);
            error->message = tr("第 %1 行有 %2 列，表头有 %3 列。")
                                 .arg(error->line)
                                 .arg(table->rows.at(i).size())
                                 .arg(width);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadCsv(const QByteArray& bytes, CsvEncoding encoding, CsvTable* table, CsvReadError* error) {
    *table = CsvTable();
    *error = CsvReadError();
    if (readCsv(bytes, encoding, table, error)) return true;
    *table = CsvTable();  // nothing of a faulty file is offered for import
    return false;
}

QByteArray WriteCsv(const QList<QStringList>& rows) {
    QByteArray out;
    QByteArray buffer;
    for (const QStringList& row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (i > 0) out += ',';
            const QByteArray field = row.at(i).toUtf8();
            // Quoted and every quote doubled: at most twice the size plus the two quotes.
            buffer.resize(field.size() * 2 + 2);
            const size_t n = csv_write(buffer.data(), static_cast<size_t>(buffer.size()),
                                       field.constData(), static_cast<size_t>(field.size()));
            out.append(buffer.constData(), static_cast<qsizetype>(n));
        }
        out += '\n';
    }
    return out;
}
