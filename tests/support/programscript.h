#pragma once

// The program's side of a test that runs the whole program as a child (see childprogram.h): the
// program's own entry, and a script that uses its windows from inside its event loop as a
// person would.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class TMainForm;

namespace testing_support {

// Waits for the main window and its login form, logs in with the remembered password, then
// calls afterLogin every 10 ms until it returns true.
class ProgramScript : public QObject {
public:
    explicit ProgramScript(std::function<bool(TMainForm*)> afterLogin);

    static TMainForm* mainWindow();

private:
    void step();

    std::function<bool(TMainForm*)> afterLogin_;
    QTimer timer_;
    bool loggingIn_ = false;
};

// Runs the program's entry (RunQuillbox) with every box answered at once and reported to the
// parent; the script, if any, goes before the entry's helpers do. Returns the entry's status.
int runProgram(std::unique_ptr<ProgramScript> script);

}  // namespace testing_support
