// Closing the main window ends the whole program, also while web viewers are open: the real
// program (its own entry, RunQuillbox) in a program folder of its own, logged in, with a viewer
// open, is closed the way the window system closes a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "app/delayproc.h"
#include "app/paths.h"
#include "app/quillboxmain.h"
#include "app/uMain.h"
#include "controls/dbgrideh.h"
#include "controls/modalprompt.h"
#include "forms/uLogin.h"
#include "forms/uWebLook.h"
#include "programfolder.h"

namespace {

using programtest::kChildEnv;
using programtest::Program;
using programtest::ProgramFolder;
using programtest::tell;

TEST(WindowClose, ClosingTheMainWindowEndsTheProgramAndItsViewers) {
    ProgramFolder folder;
    const QString page = folder.home() + QStringLiteral("/page.html");
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body>Quillbox</body></html>");
    }
    for (const int viewers : {1, 2}) {
        SCOPED_TRACE(viewers);
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUILLBOX_TEST_VIEWERS"), QString::number(viewers));
        extra.insert(QStringLiteral("QUILLBOX_TEST_PAGE"), page);
        Program program(folder, QStringLiteral("viewer"), QStringLiteral("WindowCloseChild.Run"),
                        extra);
        ASSERT_TRUE(program.waitFor(QStringLiteral("viewers open"), 90000)) << program.log();
        ASSERT_TRUE(program.finish(60000)) << "the program kept running\n" << program.log();
        EXPECT_EQ(program.process_.exitStatus(), QProcess::NormalExit) << program.log();
        EXPECT_EQ(program.process_.exitCode(), 0) << program.log();
        EXPECT_EQ(program.markerValue(QStringLiteral("visible after the loop:")),
                  QStringLiteral("0"))
            << program.log();
        EXPECT_TRUE(program.prompts().isEmpty()) << program.log();
    }
}

// ---- the program side, run only as a child of the test above ----

// Logs in with the remembered password, opens the viewers on the test page and, once they
// show, closes the main window as the window system does when the user closes it.
class Script : public QObject {
public:
    Script(int viewers, QString page) : viewers_(viewers), page_(std::move(page)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start();
    }

private:
    static TMainForm* mainWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TMainForm*>(w)) return form;
        return nullptr;
    }
    void step() {
        TMainForm* window = mainWindow();
        if (!window || !window->isVisible()) return;
        if (stage_ == 0) {
            auto* login = window->findChild<TLoginForm*>();
            if (!login || !login->isVisible()) return;
            stage_ = 1;
            QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("RzBitBtn1")),
                              Qt::LeftButton);
            return;
        }
        if (stage_ == 1) {
            if (!window->IsLogin) return;
            stage_ = 2;
            for (int i = 0; i < viewers_; ++i) OpenUrl(QUrl::fromLocalFile(page_).toString());
            return;
        }
        if (stage_ == 2) {
            if (!WebFunc || WebFunc->ViewerCount() < viewers_) return;
            for (int i = 0; i < viewers_; ++i)
                if (!WebFunc->Viewer(i)->isVisible()) return;
            stage_ = 3;
            timer_.stop();
            tell(QStringLiteral("viewers open"));
            // Through the platform window: the route of a window manager's close request.
            window->windowHandle()->close();
        }
    }

    QTimer timer_;
    int stage_ = 0;
    int viewers_;
    QString page_;
};

TEST(WindowCloseChild, Run) {
    const QString scenario = qEnvironmentVariable(kChildEnv);
    if (scenario.isEmpty()) GTEST_SKIP() << "runs only as the child of the window tests";
    controls::setPromptHandler([](const controls::PromptRequest& request) {
        tell(QStringLiteral("prompt:%1:%2").arg(request.caption, request.text).replace('\n', ' '));
        return QMessageBox::Ok;
    });
    InitPaths();
    CreateDelayManager();
    auto script = std::make_unique<Script>(qEnvironmentVariableIntValue("QUILLBOX_TEST_VIEWERS"),
                                           qEnvironmentVariable("QUILLBOX_TEST_PAGE"));
    // A program that does not end by itself is ended here, so the parent sees it as a failure.
    QTimer::singleShot(40000, [] {
        tell(QStringLiteral("still running"));
        std::_Exit(4);
    });
    int visible = -1;
    // Counted while the windows still exist: just before the entry frees them.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&visible] {
        visible = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->windowFlags().testFlag(Qt::ToolTip)) ++visible;
    });
    const int status = RunQuillbox();
    script.reset();
    FreeDelayManager();
    tell(QStringLiteral("visible after the loop:%1").arg(visible));
    tell(QStringLiteral("status:%1").arg(status));
    std::_Exit(status);
}

}  // namespace
