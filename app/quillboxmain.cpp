#include "app/quillboxmain.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <memory>

#include "app/appsetup.h"
#include "app/delayproc.h"
#include "app/paths.h"
#include "app/signalbridge.h"
#include "app/uMain.h"
#include "data/dberrortext.h"
#include "data/dbfunc.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/webviewers.h"
#include "process/hardening.h"

namespace {

// A module lives from its start to the end of the scope that started it, so the modules end in
// the reverse order of their start, whichever way the entry is left.
template <void (*Start)(), void (*End)()>
class ModuleScope {
public:
    ModuleScope() { Start(); }
    ~ModuleScope() { End(); }
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;
};

// Without a display Qt can only abort with a text about platform plugins; say plainly what is
// missing instead. Empty when a display (or a chosen platform) is there.
const char* MissingDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return "Quillbox is a desktop program and needs a display, but no display was found "
               "(DISPLAY and WAYLAND_DISPLAY are not set).\n"
               "Start it from a desktop session, or under a virtual display: xvfb-run -a "
               "quillbox\n";
#endif
    return "";
}

void NoStart() {}

}  // namespace

int QuillboxMain(int argc, char** argv) {
    if (const char* missing = MissingDisplay(); *missing) {
        std::fputs(missing, stderr);
        return 1;
    }
    // Before any file or secret is read: no core file, no other process reading our memory.
    process::HardenProcess();
    InitPaths();
    ModuleScope<CreateDelayManager, FreeDelayManager> delayCalls;

    // The web viewers' module is loaded when the first one opens, and makes the OpenGL context it
    // shares then (forms/webviewers.cpp): a start without a viewer loads no OpenGL driver.
    PrepareWebEngine();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLBOX_VERSION));
    // Ties the windows to the menu entry and its icon (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLBOX_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(QUILLBOX_APP_ID),
                                                 QIcon(QStringLiteral(":/images/quillbox.png"))));
    LoadToolkitTranslations(app);
    return RunQuillbox();
}

int RunQuillbox() {
    // The message object owns its notice window, and no widget may exist before the
    // application object: so this module starts right after it.
    ModuleScope<CreatePubFunc, FreePubFunc> messages;
    // The viewers, once one has opened, end before the application object.
    ModuleScope<NoStart, EndWebViewers> web;
    // The database helper has no windows of its own: its warnings reach the user as boxes.
    // The data-access layer reports kinds of failure; the program words them.
    UseDbErrorTexts();
    const DbWarningHandler previousWarnings = SetDbWarningHandler(ShowWarnMsg);
    struct RestoreWarnings {
        DbWarningHandler handler;
        ~RestoreWarnings() { SetDbWarningHandler(std::move(handler)); }
    } restoreWarnings{previousWarnings};

    auto mainForm = std::make_unique<TMainForm>();
    // The connection stays closed until the main window's start sequence opens it.
    auto dataModule = std::make_unique<TDM>();
    DM = dataModule.get();

    // Closing the main window ends the program, also while a viewer window is still open.
    QObject::connect(mainForm.get(), &TMainForm::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    int status = 0;
    {
        // A session ending, kill or Ctrl+C closes the window as the user would: nothing typed
        // is lost.
        TCloseOnSignals endSignals(mainForm.get(), [&] { return mainForm->CloseOnSignal(); });
        // Non-zero when the start sequence could not open the database.
        status = QCoreApplication::exec();
    }

    // The window's pages are bound to the data module's queries, so the window goes first.
    mainForm.reset();
    DM = nullptr;
    dataModule.reset();
    return status;
}
