/*
 * Drives the real program from a timer. Every 10 ms step() looks for the visible main window and,
 * once its login form shows, clicks the login button a single time. After the login succeeds it
 * calls afterLogin on each tick until that returns true, which stops the timer. runProgram
 * arranges prompt answering, paths and the delay manager around RunQuillbox.
 */
#include "support/programscript.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/delayproc.h"
#include "app/paths.h"
#include "app/quillboxmain.h"
#include "app/uMain.h"
#include "forms/uLogin.h"
#include "support/buttonnames.h"
#include "support/childprogram.h"

namespace testing_support {

ProgramScript::ProgramScript(std::function<bool(TMainForm*)> afterLogin)
    : afterLogin_(std::move(afterLogin)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    timer_.start();
}

TMainForm* ProgramScript::mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TMainForm*>(w)) return form;
    return nullptr;
}

void ProgramScript::step() {
    TMainForm* window = mainWindow();
    if (!window || !window->isVisible()) return;
    // loggingIn_ makes sure the login button is clicked no more than once.
    if (!loggingIn_) {
        TLoginForm* login = window->findChild<TLoginForm*>();
        if (!login || !login->isVisible()) return;
        loggingIn_ = true;
        QTest::mouseClick(login->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
        return;
    }
    // Between the click and a finished login, ticks do nothing.
    if (!window->IsLogin()) return;
    if (afterLogin_(window)) timer_.stop();
}

int runProgram(std::unique_ptr<ProgramScript> script) {
    answerPromptsByTelling();
    InitPaths();
    CreateDelayManager();
    const int status = RunQuillbox();
    // The script, and its timer with it, is deleted before the delay manager is freed.
    script.reset();
    FreeDelayManager();
    return status;
}

}  // namespace testing_support
