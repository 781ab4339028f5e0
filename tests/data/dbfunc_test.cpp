// The database helper: statement splitting, version comparison, dialect conversion, and the
// helper working on real encrypted files.

#include "data/dbfunc.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "support/prompts.h"
#include "support/rawdb.h"

using datatest::fileBytes;
using datatest::folderEntries;
using datatest::RawDb;

namespace {

// ---------------------------------------------------------------------------------------------
// Pure functions

struct SplitCase {
    // One script and the statements SplitScript must return for it, with a name for the failure
    // output.
    const char* name;
    QString script;
    QStringList statements;
};

TEST(SplitScript, FollowsTheLineRules) {
    // The cases show the rules: lines are joined with nothing between them, a line whose first
    // non-blank text is // is dropped, a line holding ; anywhere ends a statement, lone CR breaks
    // lines too, and text after the last ; is lost.
    const SplitCase cases[] = {
        {"empty", "", {}},
        {"one statement over lines, CR LF",
         "create table t(\r\n a int,\r\n b int\r\n);\r\n",
         {"create table t( a int, b int);"}},
        {"LF and lone CR breaks",
         "select 1\n from x;\rselect 2;",
         {"select 1 from x;", "select 2;"}},
        {"lines are joined with nothing between them", "select\nx;", {"selectx;"}},
        {"comment line skipped even when it holds ;",
         "select 1\r\n  // not; this\r\n from t;\r\n",
         {"select 1 from t;"}},
        {"comment after blanks and tabs", "\t // x;\nselect 1;", {"select 1;"}},
        {"slashes inside a line are kept", "select '//' ;", {"select '//' ;"}},
        {"missing final ; drops the last statement", "select 1;\r\nselect 2\r\n", {"select 1;"}},
        {"two statements on one line stay one text",
         "delete from a; delete from b;\n",
         {"delete from a; delete from b;"}},
        {"; anywhere on the line ends it", "a;b\nc;", {"a;b", "c;"}},
        {"blank lines join as nothing", "select 1\r\n\r\n\r\n;", {"select 1;"}},
        {"untrimmed lines keep their blanks", "  select 1 ;  \n", {"  select 1 ;  "}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitScript(c.script), c.statements) << c.name;
}

TEST(VersionIsLower, ComparesPartByPartAsNumbers) {
    struct Case {
        const char* stored;
        const char* wanted;
        bool lower;
    };
    // Parts are compared as numbers, so 1.9 is lower than 1.10, and extra or missing zero parts
    // make no difference; a stored part that is not a number, an empty stored version and the
    // value 99999999999 all count as lower, while an empty wanted version is never higher.
    const Case cases[] = {
        {"1.0", "1.0", false}, {"1", "1.0", false},    {"1.0.0", "1.0", false},
        {"0.9", "1.0", true},  {"", "1.0", true},      {"2.0", "1.0", false},
        {"1.9", "1.10", true}, {"1.10", "1.9", false}, {"abc", "1.0", true},
        {"1.x", "1.1", true},  {"1.0", "", false},     {"99999999999", "1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionIsLower(c.stored, c.wanted), c.lower) << c.stored << " vs " << c.wanted;
}

TEST(ConvertDDL, TurnsTheCounterKeyIntoAnIdentityAndMemoIntoText) {
    struct Case {
        QString in;
        QString out;
    };
    // The key is rewritten only when ID is upper case and a CONSTRAINT clause stands between
    // COUNTER and PRIMARY KEY, and the cases show one extra blank after the comma that follows;
    // memo becomes text only in lower case.
    const Case cases[] = {
        {"create table syscfg(ID COUNTER CONSTRAINT PK_syscfgLevel26 PRIMARY KEY,    a memo)",
         "create table syscfg(ID int identity(1,1),     a text)"},
        // Only the upper-case key name is recognised.
        {"create table t(id COUNTER CONSTRAINT PK PRIMARY KEY, a int)",
         "create table t(id COUNTER CONSTRAINT PK PRIMARY KEY, a int)"},
        {"create table t(ID COUNTER PRIMARY KEY)", "create table t(ID COUNTER PRIMARY KEY)"},
        {"x memo, y memo, z Memo", "x text, y text, z Memo"},
        {"PRIMARY KEY, ID COUNTER", "PRIMARY KEY, ID COUNTER"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertDDL(c.in), c.out) << c.in.toStdString();
}

TEST(PrepareStatement, ConvertsOnlyForAServerAndAlwaysTurnsBackslashRIntoCR) {
    struct Case {
        QString in;
        bool isAccess;
        bool isDDL;
        QString out;
    };
    // Only a non-Access binding rewrites the lower-case delete *, leaving blanks around where the
    // star was, and turns memo into text; the two characters backslash and r become a carriage
    // return under both bindings, even inside a comment.
    const Case cases[] = {
        {"delete * from t", true, false, "delete * from t"},
        {"delete * from t", false, false, " delete  from t"},
        {"alter table t add c memo", false, false, "alter table t add c text"},
        {"alter table t add c memo", true, false, "alter table t add c memo"},
        {"DELETE * from t", false, false, "DELETE * from t"},
        {"create table t(ID COUNTER CONSTRAINT K PRIMARY KEY, a memo)", false, true,
         "create table t(ID int identity(1,1),  a text)"},
        {"insert into t values('a\\rb')", true, false, "insert into t values('a\rb')"},
        {"insert into t values('a\\rb')", false, false, "insert into t values('a\rb')"},
        {"create table t(a memo) -- \\r", false, true, "create table t(a text) -- \r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrepareStatement(c.in, c.isAccess, c.isDDL), c.out) << c.in.toStdString();
}

TEST(TrimBlanks, RemovesSpacesAndControlCharacters) {
    // Control characters such as 0x01 and 0x1f are trimmed like spaces, while blanks inside the
    // text are kept.
    EXPECT_EQ(TrimBlanks(QString("\x01\t select 1; \r\n\x1f")), "select 1;");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks("a b"), "a b");
}

// ---------------------------------------------------------------------------------------------
// The schema script carried by the program

TEST(SchemaScript, HasTheFormTheSplitterReliesOn) {
    // The schema script is a program resource; LoadScript below reaches the same file by the name
    // DATA and the folder SQL.
    QFile file(":/SQL/DATA");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The exact size pins the script's content, so any change to it must be matched here.
    EXPECT_EQ(bytes.size(), 1144);
    // Every line ends in CR LF.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\r'));
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    // The final CR LF is cut off so that splitting on LF gives no empty last line; every line then
    // still ends in its CR.
    const QList<QByteArray> lines = bytes.left(bytes.size() - 2).split('\n');
    int statementLines = 0;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.chopped(1);  // the CR
        // The splitter would drop a // line, so the script must contain none.
        ASSERT_FALSE(line.trimmed().startsWith("//"));
        if (line.contains(';')) {
            // A line holding ; must be exactly ); so the statement ends there and nothing after
            // the semicolon is lost.
            EXPECT_EQ(line, ");");
            statementLines = 0;
            continue;
        }
        // A continuation line must start with a blank, or the joined words would run together.
        if (statementLines++ > 0 && line != ")")
            EXPECT_TRUE(line.startsWith(' ') || line.startsWith('\t')) << line.constData();
    }
    // The key definitions are checked with their exact spacing, since the joined statements keep
    // it.
    EXPECT_TRUE(bytes.contains("   id COUNTER CONSTRAINT PK_acctinfoLevel26 PRIMARY KEY,\r\n"));
    EXPECT_TRUE(bytes.contains("   id COUNTER CONSTRAINT PK_userinfoLevel26 PRIMARY KEY,\r\n"));
    EXPECT_TRUE(bytes.contains(
        "create table syscfg(ID COUNTER CONSTRAINT PK_syscfgLevel26 PRIMARY KEY,    \r\n\t"));

    // LoadScript returns the three create statements, and the leading blanks of continuation lines
    // stay in them, as in the first statement's text.
    TDBFunc helper;
    const QStringList statements = helper.LoadScript("DATA", "SQL");
    ASSERT_EQ(statements.size(), 3);
    EXPECT_TRUE(statements[0].startsWith("CREATE TABLE `acctinfo` (   id COUNTER"));
    EXPECT_TRUE(statements[1].startsWith("CREATE TABLE `userinfo` ("));
    EXPECT_TRUE(statements[2].startsWith("create table syscfg("));
    // An unknown script name throws DbError.
    EXPECT_THROW(helper.LoadScript("NOPE", "SQL"), dal::DbError);
}

// ---------------------------------------------------------------------------------------------
// The helper on real files

class DbFuncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("data.db");
        // Bound as Access, so statements are sent without the server conversion.
        helper.SetConnection(&conn, DbTypeAccess);
    }

    // A file as the data module makes it: created, connected, then the schema script run.
    void makeSchemaFile() {
        // CreateDatabase succeeds only for a file that does not exist yet; Connect also writes the
        // version it is given into userver.
        ASSERT_TRUE(helper.CreateDatabase(path));
        ASSERT_TRUE(helper.Connect(path, "1.0"));
        for (const QString& s : helper.LoadScript("DATA", "SQL"))
            ASSERT_TRUE(helper.ExecSQL(TrimBlanks(s), true));
    }

    QTemporaryDir dir;
    QString path;
    dal::Connection conn;
    TDBFunc helper;
    testing_support::PromptRecorder prompts;
};

struct ExpectedColumn {
    const char* name;
    const char* type;  // declared type as the engine stores it (case ignored)
    bool key;
    const char* dflt;  // "NULL", "now" (the engine's clock) or nullptr (none)
};

void expectColumns(RawDb& db, const QString& table, const QList<ExpectedColumn>& expectedColumns) {
    const auto info = db.rows(QString("PRAGMA table_info(%1)").arg(table));
    ASSERT_EQ(info.size(), expectedColumns.size()) << table.toStdString();
    for (int i = 0; i < expectedColumns.size(); ++i) {
        const auto& want = expectedColumns[i];
        const auto& col = info[i];  // cid, name, type, notnull, dflt_value, pk
        SCOPED_TRACE(QString("%1.%2").arg(table, want.name).toStdString());
        EXPECT_EQ(col[1].toString(), want.name);
        EXPECT_EQ(col[2].toString().toLower(), QString(want.type).toLower());
        // pk is the column's position in the primary key, 1 for a one-column key and 0 for any
        // other column.
        EXPECT_EQ(col[5].toInt() == 1, want.key);
        // A default other than NULL is only checked to be present, since the text of the clock
        // expression is not compared.
        if (!want.dflt)
            EXPECT_TRUE(col[4].isNull());
        else if (QString(want.dflt) == "NULL")
            EXPECT_EQ(col[4].toString().toUpper(), "NULL");
        else
            EXPECT_FALSE(col[4].isNull());
    }
}

TEST_F(DbFuncTest, NewFileHoldsTheFourTablesWithTheirColumnsAndIsEncrypted) {
    makeSchemaFile();
    EXPECT_EQ(helper.DbVersion(), "1.0");
    EXPECT_TRUE(prompts.shown().isEmpty());
    helper.Disconnect();

    // Read back with the key outside the helper, after Disconnect, to see what is on disk.
    RawDb db(path, DatabaseKey());
    QStringList tables =
        db.column("select name from sqlite_master where type='table' and name not like 'sqlite_%'");
    tables.sort();
    EXPECT_EQ(tables, QStringList({"acctinfo", "syscfg", "userinfo", "userver"}));
    EXPECT_EQ(db.column("select verno from userver"), QStringList{"1.0"});

    expectColumns(db, "acctinfo",
                  {{"id", "INTEGER", true, nullptr},
                   {"userid", "varchar(50)", false, "NULL"},
                   {"accttype", "varchar(50)", false, "NULL"},
                   {"acctname", "varchar(50)", false, "NULL"},
                   {"acctuser", "varchar(50)", false, "NULL"},
                   {"acctpwd", "varchar(50)", false, "NULL"},
                   {"accturl", "text", false, "NULL"},
                   {"note", "text", false, "NULL"},
                   {"recno", "int", false, "NULL"},
                   {"createdate", "datetime", false, "now"}});
    expectColumns(db, "userinfo",
                  {{"id", "INTEGER", true, nullptr},
                   {"userid", "varchar(50)", false, "NULL"},
                   {"username", "varchar(50)", false, "NULL"},
                   {"userpwd", "varchar(50)", false, "NULL"},
                   {"isremuser", "smallint", false, "NULL"},
                   {"showpwd", "varchar(50)", false, "NULL"},
                   {"forgetquestion", "varchar(50)", false, "NULL"},
                   {"forgetanswer", "varchar(50)", false, "NULL"},
                   {"note", "text", false, "NULL"},
                   {"recno", "smallint", false, "NULL"},
                   {"createdate", "datetime", false, "now"}});
    expectColumns(db, "syscfg",
                  {{"ID", "INTEGER", true, nullptr},
                   {"groupkey", "varchar(50)", false, nullptr},
                   {"groupcode", "varchar(250)", false, nullptr},
                   {"groupvalue", "varchar(50)", false, nullptr},
                   {"status", "integer", false, nullptr},
                   {"itemkey", "varchar(30)", false, nullptr},
                   {"itemcode", "varchar(30)", false, nullptr},
                   {"itemvalue", "varchar(50)", false, nullptr},
                   {"itemtext", "text", false, nullptr}});
    expectColumns(db, "userver", {{"verno", "varchar(20)", false, nullptr}});

    // Keys count up on their own; createdate comes from the engine's clock.
    db.rows("insert into acctinfo(acctname) values('a')");
    db.rows("insert into acctinfo(acctname) values('b')");
    db.rows("insert into userinfo(username) values('u')");
    // Keys start at 1 and count up by one.
    EXPECT_EQ(db.column("select id from acctinfo order by id"), QStringList({"1", "2"}));
    for (const QString& table : {QString("acctinfo"), QString("userinfo")}) {
        QString stamp =
            db.scalar(QString("select createdate from %1 limit 1").arg(table)).toString();
        // The stamp has a blank between date and time; replacing it with T lets the ISO parser
        // read it, and it must lie within five minutes of now.
        const QDateTime when = QDateTime::fromString(stamp.replace(' ', 'T'), Qt::ISODate);
        ASSERT_TRUE(when.isValid()) << stamp.toStdString();
        EXPECT_LT(qAbs(when.secsTo(QDateTime::currentDateTime())), 300) << stamp.toStdString();
    }
    // Texts of 50 characters fit the varchar(50) columns, 250 the category name.
    db.rows("insert into syscfg(groupkey, groupcode) values(?, ?)",
            {QString(50, QChar(0x4E2D)), QString(250, QChar(0x6587))});
    // The 250 characters are stored whole; the engine does not enforce the declared size of a
    // column.
    EXPECT_EQ(db.scalar("select length(groupcode) from syscfg").toInt(), 250);

    // Without the key the file cannot be read.
    RawDb noKey(path);
    // Opening without a key or with another key succeeds, and the failure comes at the first read.
    EXPECT_THROW(noKey.rows("select count(*) from sqlite_master"), std::runtime_error);
    RawDb otherKey(path, "not the key");
    EXPECT_THROW(otherKey.rows("select count(*) from sqlite_master"), std::runtime_error);
}

TEST_F(DbFuncTest, SqlcipherToolOpensTheFileWithTheKeyOnly) {
    const QString tool = QStandardPaths::findExecutable("sqlcipher");
    // Skipped where the command-line tool is not on the path.
    if (tool.isEmpty()) GTEST_SKIP() << "sqlcipher is not installed";
    makeSchemaFile();
    helper.Disconnect();

    // Runs the tool on the file with the given commands as its input, puts both output streams
    // into out and returns the exit code.
    auto run = [&](const QByteArray& input, QByteArray* out) {
        QProcess p;
        p.start(tool, {path});
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        *out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out;
    // "hexkey" hands the same 23 bytes to the key derivation as a passphrase.
    const QByteArray hex = DatabaseKey().toHex();
    EXPECT_EQ(run("PRAGMA hexkey = '" + hex + "';\n.tables\nselect verno from userver;\n", &out), 0)
        << out.constData();
    for (const char* name : {"acctinfo", "userinfo", "syscfg", "userver", "1.0"})
        EXPECT_TRUE(out.contains(name)) << out.constData();
    // The raw bytes given as the passphrase text work the same way.
    EXPECT_EQ(run("PRAGMA key = '" + DatabaseKey() + "';\nselect count(*) from userver;\n", &out),
              0)
        << out.constData();
    // Without a key the tool fails and reports the file as not a database.
    EXPECT_NE(run(".tables\n", &out), 0);
    EXPECT_TRUE(out.contains("not a database")) << out.constData();
}

TEST_F(DbFuncTest, FilesTheKeyDoesNotOpenAreLeftByteForByteUntouched) {
    // An encrypted file with another key, and a file that is no database at all.
    const QString otherKey = dir.filePath("other.db");
    // CreateDatabaseEx takes the key explicitly, so this file is encrypted with another one.
    ASSERT_TRUE(helper.CreateDatabaseEx(otherKey, "another key"));
    {
        dal::Connection c;
        c.open(otherKey, "another key");
        c.execute("create table acctinfo(a int)");
    }
    const QString garbage = dir.filePath("garbage.db");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    for (const QString& file : {otherKey, garbage}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = fileBytes(file);
        const QStringList entries = folderEntries(dir.path());
        try {
            // Connect reports the failure by throwing DbError with a message, not by returning
            // false.
            helper.Connect(file, "1.0");
            ADD_FAILURE() << "connect succeeded";
        } catch (const dal::DbError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        // Busy is cleared again after the failed connect.
        EXPECT_FALSE(helper.Busy());
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_EQ(folderEntries(dir.path()), entries);
        // Creating over an existing file is refused quietly and changes nothing either.
        EXPECT_FALSE(helper.CreateDatabase(file));
        EXPECT_EQ(fileBytes(file), before);
    }
    // Neither the failed connects nor the refused creations showed a prompt.
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(DbFuncTest, ConnectAddsAMissingVersionTableAndKeepsAStoredVersion) {
    // The three data tables but no userver yet.
    ASSERT_TRUE(helper.CreateDatabase(path));
    {
        dal::Connection c;
        c.open(path, DatabaseKey());
        for (const QString& s : helper.LoadScript("DATA", "SQL")) c.execute(TrimBlanks(s));
    }
    // Connect creates userver and stores the version it is given, 0.9 here, which is below 1.0.
    ASSERT_TRUE(helper.Connect(path, "0.9"));
    EXPECT_EQ(helper.DbVersion(), "0.9");
    EXPECT_TRUE(helper.NeedUpgrade("1.0"));
    // The table list is as it was when connecting: userver is not entered into it.
    EXPECT_FALSE(helper.Tables().contains("userver"));
    EXPECT_TRUE(helper.Tables().contains("acctinfo"));

    // A second connect finds the table and reads the stored version, whatever it is asked for.
    ASSERT_TRUE(helper.Connect(path, "1.0"));
    EXPECT_EQ(helper.DbVersion(), "0.9");
    // After this connect the table list holds userver; it is matched here without regard to case.
    EXPECT_TRUE(helper.Tables().contains("USERVER", Qt::CaseInsensitive));
    helper.Disconnect();
    EXPECT_FALSE(conn.isOpen());
    RawDb db(path, DatabaseKey());
    // The second Connect left the stored 0.9 in place instead of writing 1.0.
    EXPECT_EQ(db.column("select verno from userver"), QStringList{"0.9"});
}

TEST_F(DbFuncTest, NeedUpgradeComparesTheStoredVersion) {
    makeSchemaFile();
    struct Case {
        const char* stored;
        bool need;
    };
    // Each version is written with SetDbVersion and read back unchanged before it is compared with
    // 1.0.
    for (const Case& c : {Case{"1.0", false}, Case{"1", false}, Case{"1.0.0", false},
                          Case{"0.9", true}, Case{"", true}, Case{"2.0", false}}) {
        helper.SetDbVersion(c.stored);
        EXPECT_EQ(helper.GetDbVersion(), c.stored);
        EXPECT_EQ(helper.NeedUpgrade("1.0"), c.need) << c.stored;
    }
    helper.SetDbVersion("1.9");
    EXPECT_TRUE(helper.NeedUpgrade("1.10"));
    // A version with an apostrophe is stored as the text it is.
    helper.SetDbVersion("1.0'; drop table userver; --");
    EXPECT_EQ(helper.GetDbVersion(), "1.0'; drop table userver; --");
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(DbFuncTest, RejectedStatementWarnsOnceAndLeavesTheConnectionOpen) {
    makeSchemaFile();
    // A rejected statement returns false and shows one warning whose text names the table.
    EXPECT_FALSE(helper.ExecSQL("insert into nosuchtable values(1)", false));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, "警告");
    EXPECT_TRUE(prompts.shown()[0].text.contains("nosuchtable"))
        << prompts.shown()[0].text.toStdString();
    EXPECT_TRUE(conn.isOpen());
    // The third argument supplies the values for the ? placeholders; success adds no prompt.
    EXPECT_TRUE(helper.ExecSQL("insert into syscfg(groupkey) values(?)", false, {"k"}));
    EXPECT_EQ(prompts.count(), 1);
}

TEST_F(DbFuncTest, ExecSqlSendsTheServerFormOnlyForAServer) {
    makeSchemaFile();
    // Under the Access binding the table is created as written, memo included.
    ASSERT_TRUE(helper.ExecSQL("create table t(a memo)", true));
    // "\r" in the text arrives as a carriage return in both dialects.
    ASSERT_TRUE(helper.ExecSQL("insert into t(a) values('one\\rtwo')", false));
    // Any type other than DbTypeAccess counts as a server; 2 is used here.
    helper.SetConnection(&conn, 2);
    EXPECT_FALSE(helper.IsAccess());
    ASSERT_TRUE(helper.ExecSQL("insert into t(a) values('three\\rfour')", false));
    {
        RawDb db(path, DatabaseKey());
        EXPECT_EQ(db.column("select a from t order by rowid"),
                  QStringList({"one\rtwo", "three\rfour"}));
    }
    // "delete *" is the Access form: the server form is sent only for a server binding.
    EXPECT_TRUE(helper.ExecSQL("delete * from t", false));
    helper.SetConnection(&conn, DbTypeAccess);
    // Sent unchanged under Access, delete * is rejected by the engine, and that warning is the one
    // prompt counted.
    EXPECT_FALSE(helper.ExecSQL("delete * from t", false));
    EXPECT_EQ(prompts.count(), 1);
    RawDb db(path, DatabaseKey());
    // The count is zero from the server-form delete.
    EXPECT_EQ(db.scalar("select count(*) from t").toInt(), 0);
}

TEST_F(DbFuncTest, UpgradeStepsActOnlyOnWhatIsMissingOrPresent) {
    makeSchemaFile();
    // The list is read at connect time, before the script ran; upgrades see it after a reload.
    EXPECT_TRUE(helper.Tables().isEmpty());
    helper.RefreshTableList();
    // AddTable runs its statement only when no table of that name exists, names compared without
    // regard to case, and returns whether it ran.
    EXPECT_FALSE(helper.AddTable("ACCTINFO", "create table acctinfo(x int)"));
    EXPECT_TRUE(helper.AddTable("extra", "create table extra(a int, b memo)"));
    const int extra = helper.Tables().indexOf("extra");
    ASSERT_GE(extra, 0);
    // Columns takes the table's position in the table list.
    EXPECT_EQ(helper.Columns(extra), QStringList({"a", "b"}));
    EXPECT_FALSE(helper.AddTable("Extra", "create table extra(a int)"));

    // AddColumn returns false for an unknown table or a column that already exists, names compared
    // without regard to case.
    EXPECT_FALSE(helper.AddColumn("nosuch", "c", "alter table nosuch add c int"));
    EXPECT_TRUE(helper.AddColumn("extra", "c", "alter table extra add c int"));
    EXPECT_EQ(helper.Columns(extra), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(helper.AddColumn("extra", "C", "alter table extra add c int"));
    // A table whose column list has not been loaded yet is looked up first.
    EXPECT_FALSE(helper.AddColumn("acctinfo", "note", "alter table acctinfo add note memo"));
    EXPECT_TRUE(helper.AddColumn("acctinfo", "extra1", "alter table acctinfo add extra1 memo"));
    EXPECT_TRUE(prompts.shown().isEmpty());

    // DropColumn runs its statement only when the column exists.
    EXPECT_FALSE(helper.DropColumn("extra", "zz", "alter table extra drop column zz"));
    // This engine cannot drop a column: the statement is run and its error shown.
    EXPECT_TRUE(helper.DropColumn("extra", "c", "alter table extra drop column c"));
    // The warning counted is the engine's refusal; the return value says only that the statement
    // was sent.
    EXPECT_EQ(prompts.count(), 1);

    // RefreshTableList reloads the names and forgets the loaded columns.
    helper.RefreshTableList();
    const int again = helper.Tables().indexOf("extra");
    ASSERT_GE(again, 0);
    // After the reload the table's columns are empty until they are loaded again.
    EXPECT_TRUE(helper.Columns(again).isEmpty());
}

TEST_F(DbFuncTest, QueriesOpenOnlyOnAnOpenConnection) {
    TDBFunc unbound;
    dal::Query q(&conn);
    // With no connection bound, OpenQuery leaves the query closed and does not throw.
    unbound.OpenQuery(q, "select 1");
    EXPECT_FALSE(q.isOpen());

    makeSchemaFile();
    // OpenSQL returns an open query; the apostrophe in the parameter is matched as plain text and
    // finds nothing.
    const auto users = helper.OpenSQL("select * from syscfg where groupkey=?", {"x'y"});
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->isOpen());
    EXPECT_TRUE(users->isEmpty());
    // OpenQuery reopens an existing query with new text.
    helper.OpenQuery(*users, "select verno from userver");
    EXPECT_EQ(users->value("verno").toString(), "1.0");
}

TEST_F(DbFuncTest, NestedConnectReturnsWithoutDoingAnything) {
    // An index named userver makes creating the version table fail, which shows a warning while
    // Connect runs; the handler answering it tries to connect again.
    ASSERT_TRUE(helper.CreateDatabase(path));
    {
        dal::Connection c;
        c.open(path, DatabaseKey());
        c.execute("create table t(a int)");
        c.execute("create index userver on t(a)");
    }
    const QString other = dir.filePath("other.db");
    ASSERT_TRUE(helper.CreateDatabase(other));
    bool nested = true;
    QString pathDuringNested;
    // setPromptHandler returns the handler it replaces, which is put back below so later prompts
    // go to it again.
    const auto previous = controls::setPromptHandler([&](const controls::PromptRequest&) {
        // Inside the warning the outer Connect is still running, so Busy is true; the inner
        // Connect must return false and leave the connection on the first file.
        EXPECT_TRUE(helper.Busy());
        nested = helper.Connect(other, "1.0");
        pathDuringNested = conn.path();
        return QMessageBox::Ok;
    });
    // Reading the version of a file without the table fails; the error reaches the caller.
    EXPECT_THROW(helper.Connect(path, "1.0"), dal::DbError);
    controls::setPromptHandler(previous);
    EXPECT_FALSE(nested);
    EXPECT_EQ(pathDuringNested, path);
    EXPECT_FALSE(helper.Busy());
    // Once the outer call has ended and Busy is clear, connecting to the other file works.
    EXPECT_TRUE(helper.Connect(other, "1.0"));
}

}  // namespace
