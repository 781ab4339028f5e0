// A passphrase for the data file: set, changed and removed on the settings page (asked twice),
// asked once per start before the login form, three wrong tries end the program with status 1
// and cancel with status 0, the file untouched either way. And the README's commands open such a
// file with the sqlcipher and argon2 tools.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/delayproc.h"
#include "app/uMain.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "data/filekey.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/uLogin.h"
#include "forms/uPassphrase.h"
#include "pages/acctinfopage.h"
#include "support/buttonnames.h"
#include "support/pagefixture.h"
#include "support/programsuite.h"
#include "support/prompts.h"

namespace {

using pagetest::kAdmin;
using pagetest::kAdminPwd;

const QString kPassphrase = QStringLiteral("马 correct horse 电池");

// The bytes and modification time of a file, to see that it was left alone.
QString snapshot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromLatin1(
               QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()) +
           QLatin1Char(' ') + QFileInfo(path).lastModified().toString(Qt::ISODateWithMs);
}

// Answers the passphrase dialogs as they open, one answer per press of a button, and notes the
// prompt and any complaint the dialog showed.
class PassphraseAnswers : public QObject {
public:
    struct Answer {
        QString first;
        QString second;
        bool cancel = false;
    };
    explicit PassphraseAnswers(QList<Answer> answers) : answers_(std::move(answers)) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
        timer_.start();
    }
    QStringList prompts;
    QStringList complaints;
    bool done() const { return answers_.isEmpty(); }

private:
    void answer() {
        if (answers_.isEmpty()) return;
        TPassphraseForm* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TPassphraseForm*>(w); f && f->isVisible()) form = f;
        if (!form) return;
        const Answer a = answers_.takeFirst();
        prompts << form->findChild<QLabel*>("lbPrompt")->text();
        auto* first = form->findChild<QLineEdit*>("edPassphrase");
        auto* second = form->findChild<QLineEdit*>("edRepeat");
        first->clear();
        second->clear();
        pagetest::typeText(first, a.first);
        if (second->isVisible()) pagetest::typeText(second, a.second);
        if (a.cancel) {
            form->reject();
            return;
        }
        QTest::keyClick(first, Qt::Key_Return);
        auto* error = form->findChild<QLabel*>("lbError");
        if (form->isVisible() && error->isVisible()) complaints << error->text();
    }
    QList<Answer> answers_;
    QTimer timer_;
};

class PassphraseTest : public testing_support::ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(testing_support::installProgram(dir.path(), *templateDb, &files));
    }
    void TearDown() override { stop(); }

    // Starts the window on the file; returns once it shows or its start sequence ended.
    void start() {
        stop();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        form = std::make_unique<TMainForm>(files);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form->isVisible() || form->startStatus() >= 0; }, 60000));
    }
    // The start sequence ends the program's event loop with QCoreApplication::exit; here, where
    // no such loop runs, that leaves every later event loop (a dialog's) ending at once. Running
    // one loop to its end clears it, as the next program start would.
    static void clearEndedEventLoop() {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    void stop() {
        if (form && form->isVisible()) form->close();
        form.reset();
        DM = nullptr;
        dm.reset();
    }
    void logIn() {
        TLoginForm* login = form->loginForm();
        ASSERT_NE(login, nullptr);
        auto* pwd = login->findChild<QLineEdit*>("userpwd");
        pwd->clear();
        QTest::keyClicks(pwd, kAdminPwd);
        QTest::mouseClick(login->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
        ASSERT_TRUE(form->IsLogin());
    }
    void clickButton(const char* name) {
        auto* button = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The accounts in the file as the given key reads them; empty when the key does not open it.
    QStringList accountsWith(const QByteArray& key) {
        try {
            dal::Connection conn;
            conn.open(files.DataFile, key);
            dal::Query q(&conn);
            q.setSql(QStringLiteral("select acctuser from acctinfo order by id"));
            q.open();
            QStringList users;
            for (int row = 0; row < q.recordCount(); ++row) users << q.value(row, 0).toString();
            return users;
        } catch (const std::exception&) {
            return {QStringLiteral("<does not open>")};
        }
    }
    QByteArray passphraseKey(const QString& passphrase) const {
        return filekey::PassphraseKey(passphrase, filekey::ReadSalt(files.DataFile));
    }
    // Gives the file a passphrase through the data module, as the settings page does.
    void givePassphrase(const QString& passphrase) {
        TDM d;
        d.OpenDatabase(files.DataFile);
        d.ChangeFileKey(filekey::PassphraseKey(passphrase, filekey::NewSalt()));
        d.CloseDatabase();
    }

    QTemporaryDir dir;
    AppPaths files;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMainForm> form;
    testing_support::PromptRecorder prompts;
};

TEST_F(PassphraseTest, SetOnTheSettingsPageItIsAskedAtEveryStartBeforeTheLogin) {
    start();
    ASSERT_TRUE(form->isVisible());
    logIn();
    pagetest::GridDriver grid(form->acctPage()->grid());
    grid.type(0, "acctname", "bank");
    grid.type(0, "acctuser", "alice");
    clickButton("btnSet");
    auto* state = form->findChild<QLabel*>("lbPassphraseState");
    EXPECT_TRUE(state->text().contains(QStringLiteral("未设口令")));

    {
        PassphraseAnswers answers({{"abc", "abd"}, {"", ""}, {kPassphrase, kPassphrase}});
        clickButton("btnSetPassphrase");
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(answers.complaints, (QStringList{"两次输入的口令不一致！", "口令不能为空！"}));
    }
    EXPECT_TRUE(DM->HasPassphrase());
    EXPECT_TRUE(state->text().contains(QStringLiteral("已设口令")));
    // Re-encrypted, with the typed account saved first: only the passphrase opens it now.
    EXPECT_EQ(accountsWith(DatabaseKey()), QStringList{"<does not open>"});
    EXPECT_EQ(accountsWith(passphraseKey(kPassphrase)), QStringList{"alice"});
    // The program goes on working on the new file.
    clickButton("btnAcctInfo");
    grid.type(1, "acctname", "mail");
    grid.type(1, "acctuser", "bob");
    stop();
    EXPECT_EQ(accountsWith(passphraseKey(kPassphrase)), (QStringList{"alice", "bob"}));

    // The next start asks before the login form; a wrong try is refused and may be repeated.
    {
        PassphraseAnswers answers({{"wrong", {}}, {kPassphrase, {}}});
        start();
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(answers.prompts, (QStringList{"数据文件已设口令，请输入口令：",
                                                "口令不对，请重新输入（还可以再试 2 次）："}));
    }
    logIn();
    EXPECT_EQ(DM->qracctinfo->recordCount(), 2 + 10);

    // Removing it goes back to the built-in key.
    clickButton("btnSet");
    clickButton("btnRemovePassphrase");
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_FALSE(DM->HasPassphrase());
    EXPECT_EQ(accountsWith(DatabaseKey()), (QStringList{"alice", "bob"}));
}

TEST_F(PassphraseTest, ThreeWrongTriesEndWithStatusOneAndCancelWithZeroTheFileUntouched) {
    givePassphrase(kPassphrase);
    const QString before = snapshot(files.DataFile);
    {
        PassphraseAnswers answers({{"one", {}}, {"two", {}}, {"three", {}}});
        start();
        EXPECT_TRUE(answers.done());
    }
    EXPECT_EQ(form->startStatus(), 1);
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.shown().at(0).text.contains(QStringLiteral("口令连续 3 次不对")));
    EXPECT_EQ(snapshot(files.DataFile), before);

    clearEndedEventLoop();
    {
        PassphraseAnswers answers({{"one", {}}, {{}, {}, true}});
        start();
        EXPECT_TRUE(answers.done());
    }
    EXPECT_EQ(form->startStatus(), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(prompts.count(), 1) << "cancel shows nothing more";
    EXPECT_EQ(snapshot(files.DataFile), before);
    clearEndedEventLoop();
}

TEST_F(PassphraseTest, TheReadmeCommandsOpenTheFileWithTheSqlcipherAndArgon2Tools) {
    if (QStandardPaths::findExecutable("sqlcipher").isEmpty() ||
        QStandardPaths::findExecutable("argon2").isEmpty())
        GTEST_SKIP() << "the sqlcipher or argon2 tool is not installed";
    givePassphrase(kPassphrase);
    // Exactly as the README says, with the passphrase in a variable.
    const QString script = QStringLiteral(
        "cd \"$DATA_DIR\" &&"
        " salt=$(head -c 16 data.db | od -An -tx1 | tr -d ' \\n') &&"
        " key=$(printf '%s' \"$PASSPHRASE\" | argon2 \"$salt\" -id -t 3 -m 16 -p 1 -l 32 -r) &&"
        " sqlcipher data.db \"PRAGMA key=\\\"x'$key'\\\"; SELECT username FROM userinfo;\"");
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DATA_DIR", files.AppDir + "data");
    env.insert("PASSPHRASE", kPassphrase);
    shell.setProcessEnvironment(env);
    shell.start("bash", {"-c", script});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).trimmed(), kAdmin)
        << shell.readAllStandardError().toStdString();
}

}  // namespace

namespace {

TEST(PassphraseForm, ANewPassphraseIsRatedAsItIsTypedAndTheAskedOneIsNot) {
    TPassphraseForm choose(TPassphraseForm::Mode::Choose);
    choose.show();
    auto* label = choose.findChild<QLabel*>("lblStrength");
    auto* edit = choose.findChild<QLineEdit*>("edPassphrase");
    ASSERT_TRUE(label && edit);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("没有密码"));
    pagetest::typeText(edit, QStringLiteral("abc"));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("强度：很弱")))
        << label->text().toStdString();
    edit->clear();
    pagetest::typeText(edit, kPassphrase + QStringLiteral(" 7 staple"));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("强度：很强")))
        << label->text().toStdString();

    // Asking for the file's passphrase at start rates nothing: it is not being chosen.
    TPassphraseForm ask(TPassphraseForm::Mode::Ask);
    ask.show();
    EXPECT_FALSE(ask.findChild<QLabel*>("lblStrength")->isVisible());
}

}  // namespace
