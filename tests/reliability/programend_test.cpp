// The whole program, run in a program folder of its own, asked to end by a signal after the user
// has typed an account into the grid: the account and the window settings are saved and the
// program ends with status 0. And the whole program started on a data file it cannot use: one
// box says why, the program ends with a non-zero status, the file stays as it was.
//
// The program is this test program, linked into a temporary program folder (the data file lives
// in data/ beside the running program) and run on its child test ProgramChild.Run, which starts
// the program's own entry (RunQuillbox) with a script that uses the window as a person would.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "app/uMain.h"
#include "support/childprogram.h"
#include "support/pagefixture.h"
#include "support/programscript.h"

namespace {

using testing_support::ChildProgram;
using testing_support::ProgramFolder;

// Set in the child's environment to the scenario it is to play.
const char kScenarioEnv[] = "QUILLBOX_PROGRAM_SCENARIO";

const QString kChildTest = QStringLiteral("ProgramChild.Run");

QProcessEnvironment playing(const ProgramFolder& folder, const QString& scenario) {
    return folder.environment({QString::fromLatin1(kScenarioEnv) + '=' + scenario});
}

struct EndingSignal {
    int number;
    const char* name;
};

TEST(ProgramEnd, EachEndingSignalSavesWhatWasTypedAndTheSettings) {
    for (const EndingSignal sig : {EndingSignal{SIGTERM, "SIGTERM"}, EndingSignal{SIGINT, "SIGINT"},
                                   EndingSignal{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(sig.name);
        ProgramFolder folder;
        ChildProgram program(kChildTest, playing(folder, QStringLiteral("type")), folder.exe());
        ASSERT_TRUE(program.waitFor(QStringLiteral("ready"), 60000)) << program.log();
        // The account is typed but not saved yet: it waits in the grid's batch.
        ASSERT_TRUE(QFile::exists(folder.dataFile()));
        ASSERT_EQ(::kill(pid_t(program.pid()), sig.number), 0);
        ASSERT_TRUE(program.finish()) << program.log();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << program.log();
        EXPECT_EQ(program.process().exitCode(), 0) << program.log();
        EXPECT_TRUE(program.prompts().isEmpty()) << program.log();

        dal::Connection conn;
        conn.open(folder.dataFile(), DatabaseKey());
        dal::Query q(&conn);
        q.setSql(
            QStringLiteral("select acctname, acctuser, acctpwd, accttype, recno from acctinfo"));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.value(QStringLiteral("acctname")).toString(), QStringLiteral("Signal site"));
        EXPECT_EQ(q.value(QStringLiteral("acctuser")).toString(), QStringLiteral("sig.user"));
        EXPECT_EQ(q.value(QStringLiteral("acctpwd")).toString(), QStringLiteral("p@ss"));
        EXPECT_EQ(q.value(QStringLiteral("accttype")).toString(), QStringLiteral("邮件论坛"));
        EXPECT_EQ(q.value(QStringLiteral("recno")).toInt(), 1);

        QFile cfg(folder.cfgFile());
        ASSERT_TRUE(cfg.open(QIODevice::ReadOnly)) << "cfg.ini not written";
        const QString settings = QString::fromUtf8(cfg.readAll());
        EXPECT_TRUE(settings.contains(QStringLiteral("[Wnd]"))) << settings.toStdString();
        EXPECT_TRUE(settings.contains(QStringLiteral("Width=870"))) << settings.toStdString();
        EXPECT_TRUE(settings.contains(QStringLiteral("grid.acctname="))) << settings.toStdString();
    }
}

TEST(ProgramEnd, AStartOnAnUnusableDataFileShowsWhyAndEndsWithoutTouchingIt) {
    ProgramFolder folder;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.dataFile()).absolutePath()));
    QByteArray junk(8192, '\0');
    for (int i = 0; i < junk.size(); ++i) junk[i] = char(i * 37 + 11);
    {
        QFile file(folder.dataFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    const QDateTime modified = QFileInfo(folder.dataFile()).lastModified();
    ChildProgram program(kChildTest, playing(folder, QStringLiteral("start")), folder.exe());
    ASSERT_TRUE(program.finish()) << program.log();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.process().exitCode(), 0) << program.log();
    const QStringList prompts = program.prompts();
    ASSERT_EQ(prompts.size(), 1) << program.log();
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("无法打开数据库文件"))) << program.log();
    EXPECT_TRUE(prompts[0].contains(folder.dataFile())) << program.log();
    QFile file(folder.dataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), junk);
    EXPECT_EQ(QFileInfo(folder.dataFile()).lastModified(), modified);
    EXPECT_EQ(QDir(QFileInfo(folder.dataFile()).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("data.db")});
}

// ---- the program side, run only as a child of the tests above ----

// Types an account into the first blank row of the accounts grid, as a person would, and stays
// in the row.
bool typeAnAccount(TMainForm* window) {
    auto* grid = window->findChild<controls::DBGridEh*>(QStringLiteral("grid"));
    if (!grid || !grid->isVisible() || grid->model()->rowCount() < 10) return false;
    pagetest::GridDriver driver(grid);
    driver.type(0, QStringLiteral("acctname"), QStringLiteral("Signal site"));
    driver.type(0, QStringLiteral("acctuser"), QStringLiteral("sig.user"));
    driver.type(0, QStringLiteral("acctpwd"), QStringLiteral("p@ss"));
    testing_support::tellParent(QStringLiteral("ready"));
    return true;
}

// Scenarios: "type" logs in and types an account; "start" only starts.
QUILLBOX_CHILD_TEST(ProgramChild, Run) {
    std::unique_ptr<testing_support::ProgramScript> script;
    if (qEnvironmentVariable(kScenarioEnv) == QStringLiteral("type"))
        script = std::make_unique<testing_support::ProgramScript>(typeAnAccount);
    const int status = testing_support::runProgram(std::move(script));
    testing_support::tellParent(QStringLiteral("status:%1").arg(status));
    std::_Exit(status);
}

}  // namespace
