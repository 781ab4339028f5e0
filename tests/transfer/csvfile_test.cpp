// CSV reading and writing through libcsv: the quoting rules, line ends, byte-order mark and
// encodings, and faults placed on their line.

#include "data/csvfile.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

namespace {

// Checks ReadCsv and WriteCsv with tables of cases: inputs with the rows and line numbers they
// must give, faulty inputs with the line and GBK hint their error must carry, GBK read on request,
// and a write-then-read round trip. ReadCase pairs input bytes with the expected rows and the line
// on which each row starts; FaultCase pairs bytes that must fail with the expected error line and
// GBK flag.
struct ReadCase {
    const char* what;
    QByteArray bytes;
    QList<QStringList> rows;
    // Line, counted from 1, where each row starts; blank lines and line breaks inside quoted
    // fields still count.
    QVector<int> lines;
};

TEST(CsvFileTest, ReadsWhatTheQuotingRulesSay) {
    const ReadCase cases[] = {
        {"plain LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"CR LF and no final line end", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "a,b\n1,2\n",
         {{"a", "b"}, {"1", "2"}},
         {1, 2}},
        {"quotes, doubled quotes and commas",
         "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n",
         {{"a", "b"}, {"x, y", "say \"hi\""}},
         {1, 2}},
        {"line breaks inside a field",
         "a,b\r\n\"one\r\ntwo\",\"three\nfour\"\r\n5,6\r\n",
         {{"a", "b"}, {"one\r\ntwo", "three\nfour"}, {"5", "6"}},
         {1, 2, 5}},
        {"blanks kept, blank lines skipped",
         "a,b\n\n  x , y  \n\r\n1,2\n",
         {{"a", "b"}, {"  x ", " y  "}, {"1", "2"}},
         {1, 3, 5}},
        {"lone CR line ends",
         "a,b\r1,2\r\"x\ry\",3",
         {{"a", "b"}, {"1", "2"}, {"x\ry", "3"}},
         {1, 2, 3}},
        {"empty fields", "a,b,c\n,,\n", {{"a", "b", "c"}, {"", "", ""}}, {1, 2}},
        {"UTF-8 text", "名称,密码\n网易,密码一\n", {{"名称", "密码"}, {"网易", "密码一"}}, {1, 2}},
        {"byte-order mark on each part of joined files",
         "\xEF\xBB\xBF"
         "a,b\n\xEF\xBB\xBF"
         "1,2\r\n\xEF\xBB\xBF\"x\n\xEF\xBB\xBF\",3\n",
         {{"a", "b"}, {"1", "2"}, {QString("x\n") + QChar(0xFEFF), "3"}},
         {1, 2, 3}},
        // Only a file's own mark is dropped: a field may begin with U+FEFF as typed.
        {"byte-order marks inside fields",
         "a,\xEF\xBB\xBF"
         "b\n\"\xEF\xBB\xBF\xEF\xBB\xBF\",2\n",
         {{"a", QString(QChar(0xFEFF)) + "b"}, {QString(2, QChar(0xFEFF)), "2"}},
         {1, 2}},
    };
    // Every case is read as UTF-8 and must succeed.
    for (const ReadCase& c : cases) {
        CsvTable table;
        CsvReadError error;
        ASSERT_TRUE(ReadCsv(c.bytes, CsvEncoding::Utf8, &table, &error))
            << c.what << ": " << error.message.toStdString();
        EXPECT_EQ(table.rows, c.rows) << c.what;
        EXPECT_EQ(table.lines, c.lines) << c.what;
    }
}

struct FaultCase {
    const char* what;
    QByteArray bytes;
    // The line the error must name.
    int line;
    // Whether the error must hint that the bytes could be GBK.
    bool mayBeGbk;
};

TEST(CsvFileTest, RefusesFaultsWithTheirLine) {
    QStringEncoder gbk("GBK");
    const QByteArray gbkRow = gbk(QStringLiteral("网易,密码\n"));
    const FaultCase cases[] = {
        {"quote inside an unquoted field", "a,b\n1,2\nx\"y,3\n", 3, false},
        {"text after a closing quote", "a,b\n\"x\"y,3\n", 2, false},
        {"quote never closed", "a,b\n1,2\n\"open,3\nmore\n", 3, false},
        {"row wider than the header", "a,b\n1,2\n1,2,3\n", 3, false},
        {"row narrower than the header", "a,b\n\n1\n", 3, false},
        {"narrower row after a lone CR", "a,b\r\n1,2\rx", 3, false},
        {"empty file", "", 1, false},
        {"GBK text", QByteArray("a,b\n1,2\n") + gbkRow, 3, true},
        {"bytes that are no text", "a,b\n\xFF\xFF\xFF,1\n", 2, false},
    };
    for (const FaultCase& c : cases) {
        CsvTable table;
        CsvReadError error;
        EXPECT_FALSE(ReadCsv(c.bytes, CsvEncoding::Utf8, &table, &error)) << c.what;
        EXPECT_EQ(error.line, c.line) << c.what;
        EXPECT_EQ(error.mayBeGbk, c.mayBeGbk) << c.what;
        EXPECT_FALSE(error.message.isEmpty()) << c.what;
        // The empty-file message need not contain its line number.
        if (c.line > 0 && !QByteArray(c.what).startsWith("empty"))
            EXPECT_TRUE(error.message.contains(QString::number(c.line)))
                << c.what << ": " << error.message.toStdString();
        // A failed read leaves no partial rows in the table.
        EXPECT_TRUE(table.rows.isEmpty()) << c.what;
    }
}

TEST(CsvFileTest, ReadsGbkWhenAskedTo) {
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk(QStringLiteral("名称,用户\n网易,\"张三\"\n"));
    CsvTable table;
    CsvReadError error;
    ASSERT_TRUE(ReadCsv(bytes, CsvEncoding::Gbk, &table, &error)) << error.message.toStdString();
    EXPECT_EQ(table.rows, QList<QStringList>({{"名称", "用户"}, {"网易", "张三"}}));
}

TEST(CsvFileTest, WrittenTextReadsBackTheSame) {
    const QList<QStringList> rows = {
        {"Group", "Title", "Notes"},
        {"Root/邮件", "say \"hi\", then go", "line one\nline two\r\nthree"},
        {"", " lead and trail ", "\"\""},
        {QString(QChar(0xFEFF)), QString(2, QChar(0xFEFF)) + "x", "y"},
    };
    // WriteCsv quotes every field, the header too, and ends rows with LF; quotes, line breaks,
    // edge blanks and U+FEFF at a field's start must all read back unchanged.
    const QByteArray text = WriteCsv(rows);
    EXPECT_TRUE(text.startsWith("\"Group\",\"Title\",\"Notes\"\n"));
    CsvTable table;
    CsvReadError error;
    ASSERT_TRUE(ReadCsv(text, CsvEncoding::Utf8, &table, &error)) << error.message.toStdString();
    EXPECT_EQ(table.rows, rows);
}

}  // namespace
