#pragma once

// A test that needs a second process (to kill it, to give it another display, to let the whole
// program end) runs this same test program again on a child test of its own. A child test is
// declared with QUILLBOX_CHILD_TEST or QUILLBOX_CHILD_TEST_F instead of TEST or TEST_F: it is
// registered with GoogleTest only in a process started by ChildProgram (or with the arguments of
// childArguments()), so an ordinary run neither runs nor lists it.
//
// The child tells its parent what happens through marker lines "@@<text>@@" on its standard
// output (tellParent); the parent waits for them (ChildProgram::waitFor).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace testing_support {

// ---- the child's side ----

// Adds a child test to the ones this program can be started on; returns true (for a static).
bool addChildTest(const std::string& fullName, std::function<void()> registerWithGoogleTest);

template <typename ChildTest>
bool addChildTest(const char* suite, const char* name, const char* file, int line) {
    return addChildTest(std::string(suite) + '.' + name, [=] {
        ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                                []() -> ChildTest* { return new ChildTest; });
    });
}

// Called by the test entry before GoogleTest starts: when the arguments name a child test,
// takes that argument out of argv, registers the child test and makes it the only one that
// runs. Returns false, with a message on stderr, for a child test this program does not have.
bool selectChildTest(int* argc, char** argv);

// A marker line "@@<marker>@@" written to standard output at once.
void tellParent(const QString& marker);

// ---- the parent's side ----

// The arguments that start this test program (or a link to it) on one of its child tests.
QStringList childArguments(const QString& childTest);

// A child process: this test program (or a link to it) run on one child test. The process is
// killed when the object goes.
class ChildProgram {
public:
    ChildProgram(const QString& childTest, const QProcessEnvironment& environment,
                 const QString& program = QCoreApplication::applicationFilePath());
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Waits until the child has written the marker; false when it ended or the time ran out
    // before.
    bool waitFor(const QString& marker, int timeoutMs);
    // Waits for the process to end; false when the time ran out.
    bool finish(int timeoutMs = 60000);
    // The text of the first marker line that starts with prefix, without the prefix; empty when
    // there is none yet.
    QString markerValue(const QString& prefix) const;
    // Every marker "prompt:<caption>:<text>" the child wrote (see answerPromptsByTelling).
    QStringList prompts() const;

    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }
    // Everything the child wrote so far, for failure messages.
    std::string log();

private:
    void readOutput();

    QProcess process_;
    QByteArray output_;
    QByteArray errors_;
};

// The system environment with entries "NAME=value" added or replaced.
QProcessEnvironment environmentWith(const QStringList& entries);

// In a child that runs the program's windows: every message box is answered at once with OK and
// reported to the parent as a marker "prompt:<caption>:<text>".
void answerPromptsByTelling();

// A program folder with this test program linked into it (the data file lives in data/ beside
// the running program), and a home and runtime folder of its own for cfg.ini and the request
// socket: the whole program run as a child in a place of its own.
class ProgramFolder {
public:
    ProgramFolder();
    QString exe() const { return exe_; }
    QString home() const;
    QString runtimeDir() const;
    QString dataFile() const;
    QString cfgFile() const;
    // The environment of a child run in this folder, with entries "NAME=value" added.
    QProcessEnvironment environment(const QStringList& entries = {}) const;

private:
    std::unique_ptr<QTemporaryDir> root_;
    QString exe_;
};

// ---- killing a child at every moment of its work ----

// A child that writes "ready" and later "done" is killed outright (SIGKILL) at moments spread
// evenly over the time between the two (and a quarter beyond), each moved by a random amount
// within its own slot, so that every part of the work is hit; the last one comes right after
// "done", whatever the work took that time.
class KillSchedule {
public:
    KillSchedule(int kills, unsigned seed) : kills_(kills), random_(seed) {}

    // Runs one child undisturbed and measures its work. False (with the reason in *why) when it
    // did not say both markers.
    bool measure(ChildProgram& child, const QString& ready, const QString& done, std::string* why);
    // Kills the child at the k-th moment; false (with the reason in *why) when the child did
    // not get that far.
    bool kill(int k, ChildProgram& child, const QString& ready, const QString& done,
              std::string* why);

    int kills() const { return kills_; }
    double workMs() const { return workNs_ / 1e6; }
    // When the k-th kill came after "ready", for the report.
    double lastDelayMs() const { return lastDelayNs_ / 1e6; }

private:
    int kills_;
    std::mt19937 random_;
    qint64 workNs_ = 0;
    qint64 lastDelayNs_ = 0;
};

}  // namespace testing_support

#define QUILLBOX_CHILD_TEST_CLASS_(Suite, Name) Suite##_##Name##_ChildTest

#define QUILLBOX_CHILD_TEST_(Suite, Name, Base)                                   \
    class QUILLBOX_CHILD_TEST_CLASS_(Suite, Name) : public Base {                 \
        void TestBody() override;                                                 \
    };                                                                            \
    [[maybe_unused]] const bool Suite##_##Name##_child_added =                    \
        ::testing_support::addChildTest<QUILLBOX_CHILD_TEST_CLASS_(Suite, Name)>( \
            #Suite, #Name, __FILE__, __LINE__);                                   \
    void QUILLBOX_CHILD_TEST_CLASS_(Suite, Name)::TestBody()

// A child test with no fixture, as TEST(Suite, Name).
#define QUILLBOX_CHILD_TEST(Suite, Name) QUILLBOX_CHILD_TEST_(Suite, Name, ::testing::Test)
// A child test on a fixture, as TEST_F(Fixture, Name).
#define QUILLBOX_CHILD_TEST_F(Fixture, Name) QUILLBOX_CHILD_TEST_(Fixture, Name, Fixture)
