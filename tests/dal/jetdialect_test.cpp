/*
 * Checks that dal::translateJet rewrites Jet-style DDL into text the SQLite engine reads with the
 * same meaning, and that a schema built this way behaves as intended. A parameterized suite sends
 * each JetCase through translateJet and compares the result with the expected text. The cases
 * cover COUNTER, MEMO and DEFAULT now() in CREATE and ALTER statements. They also cover the places
 * where those words must be left alone: string literals, quoted names, comments, queries and
 * aliases. A second test runs the fixture's acctinfo and syscfg scripts on a fresh database and
 * reads the stored rows back through a separate raw handle.
 */
#include "dal/jetdialect.h"

#include <gtest/gtest.h>

#include "support/dalfixture.h"

namespace {

// One translation example: what labels the case in a failure message, jet is the input and sqlite
// is the exact text expected back.
struct JetCase {
    const char* what;
    QString jet;
    QString sqlite;
};

class JetTranslation : public ::testing::TestWithParam<JetCase> {};

// The whole output string is compared, so line breaks, tabs, spacing and the case of words that
// are not rewritten must all come through unchanged.
TEST_P(JetTranslation, RewritesOnlyWhatSqliteReadsDifferently) {
    EXPECT_EQ(dal::translateJet(GetParam().jet), GetParam().sqlite) << GetParam().what;
}

// The text every DEFAULT now() becomes, held in one place so that cases containing it build their
// expected text by concatenation; the outer parentheses make the default a parenthesised
// expression.
const QString kNow = QStringLiteral("(datetime('now','localtime'))");

INSTANTIATE_TEST_SUITE_P(
    Cases, JetTranslation,
    ::testing::Values(
        JetCase{"schema key line with CR LF",
                QStringLiteral("CREATE TABLE `acctinfo` (\r\n   id COUNTER CONSTRAINT "
                               "PK_acctinfoLevel26 PRIMARY KEY,\r\n   `note` memo DEFAULT NULL,"
                               "\r\n   `createdate` datetime DEFAULT now()\r\n);"),
                QStringLiteral("CREATE TABLE `acctinfo` (\r\n   id INTEGER CONSTRAINT "
                               "PK_acctinfoLevel26 PRIMARY KEY AUTOINCREMENT,\r\n   `note` TEXT "
                               "DEFAULT NULL,\r\n   `createdate` datetime DEFAULT ") +
                    kNow + QStringLiteral("\r\n);")},
        JetCase{"lines joined without separators",
                QStringLiteral("create table syscfg(ID COUNTER CONSTRAINT PK_s PRIMARY KEY,    "
                               "\tgroupkey varchar(50),\titemtext memo);"),
                QStringLiteral("create table syscfg(ID INTEGER CONSTRAINT PK_s PRIMARY KEY "
                               "AUTOINCREMENT,    \tgroupkey varchar(50),\titemtext TEXT);")},
        JetCase{"any case, without a constraint name",
                QStringLiteral("create table t(Id counter primary key, b MEMO, c Memo)"),
                QStringLiteral("create table t(Id INTEGER primary key AUTOINCREMENT, b TEXT, c "
                               "TEXT)")},
        JetCase{"a counter that is not the key is still a whole number",
                QStringLiteral("create table t(n counter)"),
                QStringLiteral("create table t(n INTEGER)")},
        JetCase{"AUTOINCREMENT is not doubled",
                QStringLiteral("create table t(id counter primary key autoincrement)"),
                QStringLiteral("create table t(id INTEGER primary key autoincrement)")},
        JetCase{"a column named memo keeps its name",
                QStringLiteral("create table t(memo memo, `memo` memo, [counter] int)"),
                QStringLiteral("create table t(memo TEXT, `memo` TEXT, [counter] int)")},
        JetCase{"ALTER TABLE ADD COLUMN",
                QStringLiteral("alter table acctinfo add column remark memo"),
                QStringLiteral("alter table acctinfo add column remark TEXT")},
        JetCase{"default now() with blanks and any case",
                QStringLiteral("create table t(d datetime default NOW ( ))"),
                QStringLiteral("create table t(d datetime default ") + kNow + QStringLiteral(")")},
        JetCase{"words in literals are never touched",
                QStringLiteral("insert into t(a,b) values('memo counter primary key', "
                               "'it''s DEFAULT now()')"),
                QStringLiteral("insert into t(a,b) values('memo counter primary key', "
                               "'it''s DEFAULT now()')")},
        JetCase{"words in a literal inside DDL are never touched",
                QStringLiteral("create table t(a varchar(9) default 'x memo', b memo)"),
                QStringLiteral("create table t(a varchar(9) default 'x memo', b TEXT)")},
        JetCase{
            "quoted identifiers and comments are never touched",
            QStringLiteral("create table t(\"a memo\" memo, -- b memo,\n c memo /* d memo */)"),
            QStringLiteral("create table t(\"a memo\" TEXT, -- b memo,\n c TEXT /* d memo */)")},
        JetCase{"queries are left alone",
                QStringLiteral("select memo, counter from t where note like '%memo%'"),
                QStringLiteral("select memo, counter from t where note like '%memo%'")},
        JetCase{"an alias named memo is left alone", QStringLiteral("select a memo from t"),
                QStringLiteral("select a memo from t")},
        JetCase{"several statements",
                QStringLiteral("create table a(x memo); create table b(y memo);"),
                QStringLiteral("create table a(x TEXT); create table b(y TEXT);")},
        JetCase{"an unterminated literal ends the text", QStringLiteral("select 'memo"),
                QStringLiteral("select 'memo")}));

// The translated schema must mean to the engine what it meant to Jet: an auto-increment key,
// text notes, and the engine's local time as the default date.
TEST(JetSchema, TranslatedScriptGivesTheIntendedColumns) {
    // QTemporaryDir deletes the directory, and the database file in it, when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.db"));
    dal::Connection::createDatabase(path, daltest::testKey());
    dal::Connection conn;
    conn.open(path, daltest::testKey());
    conn.execute(daltest::acctinfoDdl());
    conn.execute(daltest::syscfgDdl());
    // Exactly the two scripted tables, in this order.
    EXPECT_EQ(conn.tableNames(), (QStringList{"acctinfo", "syscfg"}));
    // Column names follow the script in order, so the syscfg script whose lines were joined
    // without separators still yields nine columns.
    EXPECT_EQ(conn.columnNames(QStringLiteral("syscfg")),
              (QStringList{"ID", "groupkey", "groupcode", "groupvalue", "status", "itemkey",
                           "itemcode", "itemvalue", "itemtext"}));

    // The first row takes id 1 and is then deleted. The second insert must get 2 rather than reuse
    // 1, which the engine only guarantees for an AUTOINCREMENT key.
    conn.execute(QStringLiteral("insert into acctinfo(note, recno) values(?, ?)"),
                 {QStringLiteral("0123"), 7});
    conn.execute(QStringLiteral("delete from acctinfo"));
    conn.execute(QStringLiteral("insert into acctinfo(note) values(?)"), {QStringLiteral("0123")});

    daltest::RawDb raw(path);
    // AUTOINCREMENT never reuses the key of a deleted row.
    EXPECT_EQ(raw.scalar(QStringLiteral("select id from acctinfo")), QVariant(qlonglong(2)));
    // memo kept as text: a numeric-looking note keeps its leading zero.
    EXPECT_EQ(raw.scalar(QStringLiteral("select note from acctinfo")),
              QVariant(QStringLiteral("0123")));
    // createdate is read as text and parsed in the engine's datetime layout. A UTC default would
    // miss the 120-second window wherever the local zone is not UTC.
    const QString created =
        raw.scalar(QStringLiteral("select createdate from acctinfo")).toString();
    const QDateTime when = QDateTime::fromString(created, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // ASSERT stops the test on unparseable text, so secsTo never runs on an invalid date.
    ASSERT_TRUE(when.isValid()) << created.toStdString();
    EXPECT_LT(qAbs(when.secsTo(QDateTime::currentDateTime())), 120);  // local time, not UTC
}

}  // namespace
