// quillbox-cli run as a separate program, as a script would run it: its commands, exit statuses
// and messages, and the program's data module open on the same file at the same time.

#include <sys/resource.h>
#include <sys/stat.h>

#include <QProcess>
#include <QStringEncoder>
#include <QTest>

#include "data/filekey.h"
#include "support/transferfixture.h"

using namespace transfertest;

namespace {

// Runs the quillbox-cli binary as a child process through the cli helper, which adds the fixture's
// database with --db, gives it its own HOME under the test directory, writes all of standard input
// at once and closes it, and collects the status, stdout and stderr into a CliRun. The tests check
// the status rules the tool keeps: 0 on success, 1 for refused logins, missing files, unknown
// names and failed imports, and 2 for wrong usage, each failure on a single stderr line. Other
// tests open the in-process data module dm on the same file while the tool runs, watch its
// core-file limit, give a file passphrase before the login, and check which libraries it links.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

class CliTest : public TransferTest {
protected:
    // Runs the tool on the test's file; `input` is its standard input (not a terminal).
    CliRun cli(QStringList args, const QByteArray& input = "357159\n", bool withDb = true) {
        // Only with withDb is the test's file added to the command line; tests that pass their own
        // --db, or that check help and usage errors, turn it off so no second --db appears.
        if (withDb) args << "--db" << path;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME points into the test directory, so the tool reads and writes no settings of the
        // user running the tests.
        env.insert("HOME", dir.filePath("clihome"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLBOX_BINARY_DIR "/quillbox-cli"), args);
        EXPECT_TRUE(process.waitForStarted());
        // Writing the whole input and then closing the channel gives the tool end-of-file after
        // the last line, so an empty input makes a prompt fail instead of hanging.
        process.write(input);
        process.closeWriteChannel();
        // A timeout after sixty seconds fails the check, but the run still returns whatever output
        // was read.
        EXPECT_TRUE(process.waitForFinished(60000));
        CliRun run;
        // A crash or kill reports -1 instead of an exit code, so it can never pass as 0, 1 or 2.
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};

TEST_F(CliTest, EveryCommandHasHelpAndWrongUsageExitsWithTwo) {
    for (const char* command : {"ls", "search", "show", "add", "export", "import", "categories"}) {
        // Help needs no file and no login, so it runs without --db and with empty input.
        const CliRun help = cli({command, "--help"}, "", false);
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法：quillbox-cli ") + command))
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("--db")) << command;
    }
    EXPECT_EQ(cli({"--help"}, "", false).status, 0);
    struct Case {
        QStringList args;
    } const cases[] = {{{}},
                       {{"frobnicate"}},
                       {{"show"}},
                       {{"ls", "a", "b"}},
                       {{"ls", "--no-such-option"}},
                       {{"import", "x.csv", "--duplicates", "maybe"}},
                       {{"add", "NoUser"}}};
    // Each wrong usage, whatever the command, must exit with 2 and explain itself on exactly one
    // stderr line.
    for (const Case& c : cases) {
        const CliRun run = cli(c.args, "", false);
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
}

TEST_F(CliTest, RefusedLoginAndMissingFileExitWithOneAndOneLine) {
    // A wrong input line is refused with status 1, one stderr line, and nothing on stdout.
    CliRun run = cli({"ls"}, "wrong\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("用户或密码不对")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1);
    EXPECT_TRUE(run.out.isEmpty());

    run = cli({"ls", "--user", "nobody"});
    EXPECT_EQ(run.status, 1);
    // Empty input means end of file at the password prompt, which also exits with 1 and mentions
    // the password.
    run = cli({"ls"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("密码")) << run.err.toStdString();

    // A missing database file is named in the error and is not created, so a mistyped path leaves
    // no empty file behind.
    run = cli({"ls", "--db", dir.filePath("none.db")}, "357159\n", false);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("none.db")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("none.db")));
}

TEST_F(CliTest, AddListShowSearchAndCategories) {
    // The second input line answers -p with the account password, which holds a comma and a quote
    // to show they are stored as typed.
    CliRun run = cli({"add", "网易", "-u", "zhang", "--url", "https://mail.163.com", "--notes",
                      "工作用", "-p", "--category", kPhone},
                     "357159\nse,cr\"et\n");
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    ASSERT_EQ(cli({"add", "论坛", "-u", "li"}).status, 0);
    // An unknown category is refused with 1, not created.
    EXPECT_EQ(cli({"add", "x", "-u", "y", "--category", "没有的分类"}).status, 1);

    run = cli({"ls"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // ls prints one tab-separated line per account: category, name, user and URL, with an empty
    // last field when there is no URL; the account added without --category is listed under kMail.
    EXPECT_EQ(run.out, kPhone + "\t网易\tzhang\thttps://mail.163.com\n" + kMail + "\t论坛\tli\t\n");
    EXPECT_EQ(cli({"ls", kMail}).out, kMail + "\t论坛\tli\t\n");
    EXPECT_EQ(cli({"ls", "没有的分类"}).status, 1);

    run = cli({"show", "网易"});
    ASSERT_EQ(run.status, 0);
    // show masks the password unless --show-password is given.
    EXPECT_TRUE(run.out.contains("密码：***\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("se,cr"));
    EXPECT_TRUE(run.out.contains("备注：工作用\n"));
    run = cli({"show", "网易", "--show-password"});
    EXPECT_TRUE(run.out.contains("密码：se,cr\"et\n")) << run.out.toStdString();
    EXPECT_EQ(cli({"show", "没有"}).status, 1);

    // The search box's rules: every word, anywhere in 名称, 用户, 网址 or 备注, any case.
    const QString netease = kPhone + "\t网易\tzhang\thttps://mail.163.com\n";
    const QString forum = kMail + "\t论坛\tli\t\n";
    const struct {
        const char* text;
        QString found;  // empty: nothing found, status 1
    } searches[] = {
        {"163", netease},   {"ZHANG", netease}, {"论坛 LI", forum}, {"工作用 mail", netease},
        {"zhang 论坛", ""}, {"cr\"et", ""},     {"%", ""}};
    // Each search must print exactly the listed line, or nothing with status 1; words must all
    // match the same account, the password field is not searched, and % finds nothing.
    for (const auto& s : searches) {
        SCOPED_TRACE(s.text);
        run = cli({"search", QString::fromUtf8(s.text)});
        EXPECT_EQ(run.status, s.found.isEmpty() ? 1 : 0) << run.err.toStdString();
        EXPECT_EQ(run.out, s.found);
    }
    // categories prints one category per line, in the same order as the data module's list.
    EXPECT_EQ(cli({"categories"}).out.split('\n', Qt::SkipEmptyParts), dm.GetCategoryList());
    // Both rows are the logged-in user's, numbered in the order added.
    EXPECT_EQ(raw().column("select recno from acctinfo where userid=? order by recno", {dm.UserID}),
              QStringList({"1", "2"}));
}

TEST_F(CliTest, ImportRefusesGbkUntilAskedAndExportsAPrivateFile) {
    const QString gbkFile = dir.filePath("old.csv");
    {
        QFile f(gbkFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QStringEncoder gbk("GBK");
        f.write(gbk(QStringLiteral("name,url,username,password\n旧站,https://old,王五,pw\n")));
    }
    CliRun run = cli({"import", gbkFile});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("第 2 行") && run.err.contains("GBK")) << run.err.toStdString();
    // The refused import leaves the table empty.
    EXPECT_EQ(raw().scalar("select count(*) from acctinfo").toInt(), 0);
    // --encoding gbk reads the same bytes, and --category files the imported rows under 旧工具.
    run = cli({"import", gbkFile, "--encoding", "gbk", "--category", "旧工具"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(accounts(),
              QList<QStringList>({{"旧工具", "旧站", "王五", "pw", "https://old", ""}}));
    // The same file again: a duplicate, skipped unless asked.
    run = cli({"import", gbkFile, "--encoding", "gbk"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.contains("重复")) << run.err.toStdString();
    EXPECT_EQ(accounts().size(), 1);

    // Without --map this file fails with 1; the map may name a column by its header text or by its
    // number.
    EXPECT_EQ(cli({"import", samplePath("other.csv")}).status, 1);
    ASSERT_EQ(
        cli({"import", samplePath("other.csv"), "--map", "name=站点,user=2,password=3"}).status, 0);
    EXPECT_EQ(accounts().size(), 2);

    const QString out = dir.filePath("backup.csv");
    // Export warns on stderr that the file is not encrypted and creates it with mode 0600,
    // readable by its owner only.
    run = cli({"export", out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("没有加密")) << run.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Three line ends: the header and one line for each of the two accounts.
    EXPECT_EQ(f.readAll().count('\n'), 3);
}

TEST_F(CliTest, ToolAndProgramWorkOnTheSameFileAtTheSameTime) {
    // The program shows a list with an unsaved new row while the tool imports into the file.
    dm.QueryAccounts(kMail, QString());
    dal::Query* q = dm.qracctinfo;
    q->setCurrentRow(0);
    q->setValue("acctname", "手输的");
    q->setValue("acctuser", "me");
    // post() ends the edit in the query, but the row reaches the file only at SaveAccounts below.
    q->post();
    // The tool imports between the edit and the save, so the save must keep the rows the tool
    // added.
    const CliRun run = cli({"import", samplePath("chrome.csv")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    dm.SaveAccounts();
    // Querying again reads the file back; the hand-entered row and the rows from chrome.csv must
    // all be there.
    dm.QueryAccounts(kMail, QString());
    QStringList names;
    for (int row = 0; row < q->recordCount(); ++row)
        names << q->value(row, q->fieldIndex("acctname")).toString();
    EXPECT_TRUE(names.contains("手输的"));
    EXPECT_TRUE(names.contains("网易邮箱"));
    EXPECT_TRUE(names.contains("example.com"));
}

TEST_F(CliTest, TheToolLeavesNoCoreFileOfWhatItRead) {
    QProcess process;
    // Started with core files allowed (as far as the hard limit lets), so the drop is the tool's.
    process.setChildProcessModifier([] {
        rlimit limit{};
        if (getrlimit(RLIMIT_CORE, &limit) == 0) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_CORE, &limit);
        }
    });
    process.start(QStringLiteral(QUILLBOX_BINARY_DIR "/quillbox-cli"), {"ls", "--db", path});
    ASSERT_TRUE(process.waitForStarted());
    // It waits for the password as long as none comes; meanwhile its core-file limit drops to 0.
    QString core;
    // Polls /proc every 20 ms, 500 times at most, about ten seconds in all, until the soft and
    // hard core limits both read 0; no input has been written, so the tool is still waiting at the
    // password prompt.
    for (int i = 0; i < 500 && !core.simplified().startsWith("Max core file size 0 0"); ++i) {
        QTest::qWait(20);
        QFile file(QStringLiteral("/proc/%1/limits").arg(process.processId()));
        if (file.open(QIODevice::ReadOnly))
            core =
                QString::fromUtf8(file.readAll()).split('\n').filter("Max core file size").value(0);
    }
    EXPECT_TRUE(core.simplified().startsWith("Max core file size 0 0")) << core.toStdString();
    // Still running shows that the limit dropped before any password was read, not at exit.
    EXPECT_EQ(process.state(), QProcess::Running);
    process.write("357159\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(CliTest, AFileWithAPassphraseAsksForItBeforeTheLogin) {
    // A key made from a passphrase is set and the database closed; the tool's input then needs the
    // passphrase line before the login line.
    dm.ChangeFileKey(filekey::PassphraseKey("门口的锁", filekey::NewSalt()));
    dm.CloseDatabase();
    CliRun run = cli({"categories"}, "门口的锁\n357159\n");
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(kMail + "\n")) << run.out.toStdString();
    // A wrong passphrase exits with 1 on one stderr line.
    run = cli({"categories"}, "不对\n357159\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("口令不对")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1);
    run = cli({"categories"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.count('\n'), 1);
}

TEST_F(CliTest, TheToolLinksNoWidgets) {
    QProcess ldd;
    // ldd lists the shared libraries the binary loads; it must need Qt Core but neither Widgets
    // nor Gui.
    ldd.start("ldd", {QStringLiteral(QUILLBOX_BINARY_DIR "/quillbox-cli")});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libs = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_TRUE(libs.contains("libQt6Core")) << libs.toStdString();
    EXPECT_FALSE(libs.contains("libQt6Widgets")) << libs.toStdString();
    EXPECT_FALSE(libs.contains("libQt6Gui")) << libs.toStdString();
}

}  // namespace
