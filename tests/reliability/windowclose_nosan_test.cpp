// Closing the main window ends the whole program, also while web viewers are open: the real
// program (its own entry, RunQuillbox) in a program folder of its own, logged in, with a viewer
// open, is closed the way the window system closes a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "app/uMain.h"
#include "forms/uWebLook.h"
#include "forms/webviewers.h"
#include "support/childprogram.h"
#include "support/programscript.h"

namespace {

using testing_support::ChildProgram;
using testing_support::ProgramFolder;
using testing_support::tellParent;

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
        ChildProgram program(
            QStringLiteral("WindowCloseChild.Run"),
            folder.environment({"QUILLBOX_TEST_VIEWERS=" + QString::number(viewers),
                                "QUILLBOX_TEST_PAGE=" + page}),
            folder.exe());
        ASSERT_TRUE(program.waitFor(QStringLiteral("viewers open"), 90000)) << program.log();
        ASSERT_TRUE(program.finish(60000)) << "the program kept running\n" << program.log();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << program.log();
        EXPECT_EQ(program.process().exitCode(), 0) << program.log();
        EXPECT_EQ(program.markerValue(QStringLiteral("visible after the loop:")),
                  QStringLiteral("0"))
            << program.log();
        EXPECT_TRUE(program.prompts().isEmpty()) << program.log();
    }
}

// ---- the program side, run only as a child of the test above ----

// Once logged in (with the remembered password), opens the viewers on the test page and, once
// they show, closes the main window as the window system does when the user closes it.
class OpenViewersThenClose {
public:
    OpenViewersThenClose(int viewers, QString page) : viewers_(viewers), page_(std::move(page)) {}

    bool operator()(TMainForm* window) {
        if (!opened_) {
            opened_ = true;
            // As the page opens one: the viewers' module is loaded then.
            for (int i = 0; i < viewers_; ++i) ShowWebViewer(QUrl::fromLocalFile(page_).toString());
            return false;
        }
        if (!WebFunc || WebFunc->ViewerCount() < viewers_) return false;
        for (int i = 0; i < viewers_; ++i)
            if (!WebFunc->Viewer(i)->isVisible()) return false;
        tellParent(QStringLiteral("viewers open"));
        // Through the platform window: the route of a window manager's close request.
        window->windowHandle()->close();
        return true;
    }

private:
    int viewers_;
    QString page_;
    bool opened_ = false;
};

QUILLBOX_CHILD_TEST(WindowCloseChild, Run) {
    auto script = std::make_unique<testing_support::ProgramScript>(
        OpenViewersThenClose(qEnvironmentVariableIntValue("QUILLBOX_TEST_VIEWERS"),
                             qEnvironmentVariable("QUILLBOX_TEST_PAGE")));
    // A program that does not end by itself is ended here, so the parent sees it as a failure.
    QTimer::singleShot(40000, [] {
        tellParent(QStringLiteral("still running"));
        std::_Exit(4);
    });
    int visible = -1;
    // Counted while the windows still exist: just before the entry frees them.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&visible] {
        visible = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->windowFlags().testFlag(Qt::ToolTip)) ++visible;
    });
    const int status = testing_support::runProgram(std::move(script));
    tellParent(QStringLiteral("visible after the loop:%1").arg(visible));
    tellParent(QStringLiteral("status:%1").arg(status));
    std::_Exit(status);
}

}  // namespace
