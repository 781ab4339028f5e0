// The password editor of the grids: dots while passwords are hidden, and never a selection that
// other programs can read.
//
// The X primary selection exists only on a real X server, so that part runs as a child of this
// test program on an Xvfb server of its own (skipped where Xvfb is not installed).

#include <signal.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include "controls/secretlineedit.h"
#include "support/acctpagefixture.h"
#include "support/buttonnames.h"
#include "support/childprogram.h"

namespace {

using pagetest::typeText;

// Field names used by the tests below for the password cell and a plain cell.
const QString kPwd = QStringLiteral("acctpwd");
const QString kName = QStringLiteral("acctname");

class SecretEditorTest : public pagetest::AcctPageTest {
protected:
    // The show-passwords button toggles, so it is clicked only when the state differs. The
    // assertion catches a click that did not take effect.
    void showPasswords(bool shown) {
        if (DM->ShowPwd() != shown) click(buttons::kShowPasswords);
        ASSERT_EQ(DM->ShowPwd(), shown);
    }
    // Opens the editor of a cell with F2 and types into it, as the user does.
    QLineEdit* typeInto(int row, const QString& field, const QString& text) {
        g().startEdit(row, field);
        QLineEdit* edit = g().lineEditor();
        // A null editor is returned as it is, so the caller's ASSERT_NE reports it.
        if (edit) typeText(edit, text);
        return edit;
    }
};

TEST_F(SecretEditorTest, ATypedPasswordShowsAsDotsWhileHiddenAndAsTextWhenShown) {
    struct Case {
        bool shown;
        int row;
        const char* text;
    };
    // The hidden case types into row 0 and the shown case into row 1, each a fresh edit of its own
    // row.
    for (const Case& c : {Case{false, 0, "hidden-s3cret"}, Case{true, 1, "shown-s3cret"}}) {
        SCOPED_TRACE(c.shown ? "shown" : "hidden");
        showPasswords(c.shown);
        QLineEdit* edit = typeInto(c.row, kPwd, QString::fromLatin1(c.text));
        ASSERT_NE(edit, nullptr);
        EXPECT_NE(qobject_cast<controls::SecretLineEdit*>(edit), nullptr);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
        if (c.shown) {
            EXPECT_EQ(edit->displayText(), QString::fromLatin1(c.text));
        } else {
            EXPECT_FALSE(edit->displayText().contains(QStringLiteral("s3cret")));
            // While hidden, one mask character stands for each typed character: "hidden-s3cret"
            // shows as 13 characters, none of them the text.
            EXPECT_EQ(edit->displayText().size(), edit->text().size());
        }
        // Commits the edit before the next case switches visibility.
        g().pressReturn();
    }
    // The other cells keep their plain editor.
    QLineEdit* name = typeInto(2, kName, QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(qobject_cast<controls::SecretLineEdit*>(name), nullptr);
    EXPECT_EQ(name->displayText(), QStringLiteral("name"));
}

// --- On a real X server -------------------------------------------------------------------------

class XServer {
public:
    XServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // The first display number tried lies between 140 and 189 and depends on the pid, so test
        // programs with different pids usually try different numbers. The search then steps by 7
        // below 400; for pid 1003 it tries 143, 150, 157 and so on. Numbers that have an X lock
        // file are skipped.
        for (int n = 140 + int(QCoreApplication::applicationPid() % 50); n < 400; n += 7) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
            process_.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            QElapsedTimer timer;
            timer.start();
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            // Polls every 50 ms for up to 15 s until the display's socket exists, and stops early
            // if Xvfb has exited.
            while (!QFile::exists(socket) && process_.state() != QProcess::NotRunning &&
                   timer.elapsed() < 15000)
                process_.waitForFinished(50);
            // A display counts only when the process is running and its socket exists. Otherwise
            // this attempt is killed and the next number tried. If every number fails, display_
            // stays empty and the test skips.
            if (process_.state() == QProcess::Running && QFile::exists(socket)) {
                display_ = QStringLiteral(":%1").arg(n);
                return;
            }
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    ~XServer() {
        // Terminate is tried first, with kill only after 5 s without an exit.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(2000);
        }
    }
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

TEST(SecretEditorOnX, NothingSelectedInAPasswordEditorReachesThePrimarySelection) {
    XServer x;
    if (x.display().isEmpty()) GTEST_SKIP() << "no X server (Xvfb) to test the selection on";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    // The child is forced onto the xcb platform so it uses the new X server, whatever platform the
    // parent was given.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same executable, started with arguments that select only the
    // SecretEditorXChild.Run test.
    child.start(QCoreApplication::applicationFilePath(),
                testing_support::childArguments(QStringLiteral("SecretEditorXChild.Run")));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone could be 0 with nothing run. The output must also show that the one
    // child test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

class SecretEditorXChild : public SecretEditorTest {
protected:
    // Every gesture that selects text in an editor: keys, a double click, a drag.
    static void selectEverywayIn(QLineEdit* edit) {
        // Covers Ctrl+A, Shift+Home, Shift+End, a double click and a drag, then Ctrl+C for the
        // clipboard as well as the primary selection.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
        const QPoint middle = edit->rect().center();
        QTest::mouseDClick(edit, Qt::LeftButton, {}, middle);
        QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(2, middle.y()));
        QTest::mouseMove(edit, QPoint(edit->width() - 2, middle.y()));
        QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, middle.y()));
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        // Processes events so any selection ownership the editor claimed is in place before the
        // caller checks.
        QCoreApplication::processEvents();
    }
};

// Started on its own X server by the test above.
QUILLBOX_CHILD_TEST_F(SecretEditorXChild, Run) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());

    // An ordinary cell's editor does export its selection: the check below can see one.
    QLineEdit* name = typeInto(0, kName, QStringLiteral("plain-name"));
    ASSERT_NE(name, nullptr);
    selectEverywayIn(name);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard->ownsSelection(); }, 5000));
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("plain-name"));
    g().pressReturn();

    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        showPasswords(shown);
        // Both selection and clipboard are cleared before each round, so any ownership seen
        // afterwards can only come from this password editor.
        clipboard->clear(QClipboard::Selection);
        clipboard->clear(QClipboard::Clipboard);
        QCoreApplication::processEvents();
        // Rows 1 and 2 are used because row 0 already holds the plain name.
        QLineEdit* edit = typeInto(shown ? 2 : 1, kPwd, QStringLiteral("x-s3cret"));
        ASSERT_NE(edit, nullptr);
        selectEverywayIn(edit);
        // The text really is selected inside the editor; only exporting it is withheld.
        EXPECT_TRUE(edit->hasSelectedText());
        // Gives the selection 100 ms to change before asserting that it did not.
        QTest::qWait(100);
        EXPECT_FALSE(clipboard->ownsSelection());
        EXPECT_FALSE(clipboard->ownsClipboard());
        EXPECT_FALSE(clipboard->text(QClipboard::Selection).contains(QStringLiteral("s3cret")));
        // Selecting and copying leave the typed password intact.
        EXPECT_EQ(edit->text(), QStringLiteral("x-s3cret"));
        g().pressReturn();
    }
}

}  // namespace
