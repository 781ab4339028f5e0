/*
 * Runs one test of this same program in a child process and talks with it through marker lines on
 * stdout. addChildTest registers a child test by name, and selectChildTest, called at startup,
 * finds "--run-child=name", removes it from argv, registers that test and filters Google Test to
 * it. The child writes "@@marker@@" lines with tellParent. The parent's ChildProgram starts the
 * program with childArguments, gathers its output, and reads those lines through waitFor,
 * markerValue and prompts. ProgramFolder gives the child its own executable, home and runtime
 * directory, and KillSchedule times one full run before SIGKILLing later runs at spread-out
 * moments.
 */
#include "support/childprogram.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <map>

#include "controls/modalprompt.h"

namespace testing_support {

namespace {

constexpr char kChildArgument[] = "--run-child=";

// A function-local static is built on first use, so registrations made from other files' static
// initialisers find the map ready whatever their order.
std::map<std::string, std::function<void()>>& childTests() {
    static std::map<std::string, std::function<void()>> tests;
    return tests;
}

}  // namespace

// Returns a bool so the call can initialise a namespace-scope static. Registering the same name
// twice keeps the later function.
bool addChildTest(const std::string& fullName, std::function<void()> registerWithGoogleTest) {
    childTests()[fullName] = std::move(registerWithGoogleTest);
    return true;
}

// Returns false only when the argument names an unknown child test. Without the argument, argv is
// left alone and the result is true.
bool selectChildTest(int* argc, char** argv) {
    const size_t prefix = std::strlen(kChildArgument);
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], kChildArgument, prefix) != 0) continue;
        const std::string name = argv[i] + prefix;
        // The shift also copies argv[argc], the terminating null pointer, so argv stays
        // null-terminated after one entry is removed.
        for (int j = i; j < *argc; ++j) argv[j] = argv[j + 1];
        --*argc;
        const auto found = childTests().find(name);
        if (found == childTests().end()) {
            std::fprintf(stderr, "this test program has no child test %s\n", name.c_str());
            return false;
        }
        // The test is registered first, then the filter is narrowed to its full name so only that
        // test runs in the child.
        found->second();
        GTEST_FLAG_SET(filter, name);
        return true;
    }
    return true;
}

void tellParent(const QString& marker) {
    // The leading newline puts the marker on a line of its own, which the line splitting in
    // markerValue and prompts needs. The flush lets the parent see it before the child blocks or
    // dies.
    std::fprintf(stdout, "\n@@%s@@\n", marker.toUtf8().constData());
    std::fflush(stdout);
}

QStringList childArguments(const QString& childTest) {
    return {QString::fromLatin1(kChildArgument) + childTest};
}

// Each entry is split at its first '=', so "A=b=c" sets A to "b=c".
QProcessEnvironment environmentWith(const QStringList& entries) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : entries) {
        const int eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return env;
}

void answerPromptsByTelling() {
    // Every modal prompt in the child is answered Ok without being shown. It is reported as
    // "prompt:caption:text", with newlines turned into spaces so it stays on one line.
    controls::setPromptHandler([](const controls::PromptRequest& request) {
        tellParent(
            QStringLiteral("prompt:%1:%2").arg(request.caption, request.text).replace('\n', ' '));
        return QMessageBox::Ok;
    });
}

// ---- ChildProgram ----

ChildProgram::ChildProgram(const QString& childTest, const QProcessEnvironment& environment,
                           const QString& program) {
    process_.setProcessEnvironment(environment);
    // Keeping stderr separate means markers are searched in stdout alone, while log() still joins
    // both streams.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program, childArguments(childTest));
}

ChildProgram::~ChildProgram() {
    // A child still running is killed so a failing test does not leave it behind; the wait for it
    // to end is capped at 5 seconds.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ChildProgram::readOutput() {
    output_ += process_.readAllStandardOutput();
    errors_ += process_.readAllStandardError();
}

bool ChildProgram::waitFor(const QString& marker, int timeoutMs) {
    const QByteArray wanted = "@@" + marker.toUtf8() + "@@";
    QElapsedTimer timer;
    timer.start();
    readOutput();
    while (!output_.contains(wanted)) {
        // One more read after a timeout or exit, since the marker may have arrived between the
        // last read and this check.
        if (timer.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning) {
            readOutput();
            return output_.contains(wanted);
        }
        // Waiting at most 50 ms keeps the timeout and exit checks frequent.
        process_.waitForReadyRead(50);
        readOutput();
    }
    return true;
}

bool ChildProgram::finish(int timeoutMs) {
    const bool done = process_.waitForFinished(timeoutMs);
    readOutput();
    return done;
}

// For example, the line "@@count:12@@" with prefix "count:" gives "12". The first matching line
// wins, and the result is empty if no line matches.
QString ChildProgram::markerValue(const QString& prefix) const {
    const QByteArray start = "@@" + prefix.toUtf8();
    for (const QByteArray& line : output_.split('\n'))
        if (line.startsWith(start) && line.endsWith("@@"))
            return QString::fromUtf8(line.mid(start.size(), line.size() - start.size() - 2));
    return {};
}

QStringList ChildProgram::prompts() const {
    QStringList out;
    for (const QByteArray& line : output_.split('\n'))
        if (line.startsWith("@@prompt:") && line.endsWith("@@"))
            out << QString::fromUtf8(line.mid(9, line.size() - 11));
    return out;
}

std::string ChildProgram::log() {
    readOutput();
    return (output_ + errors_).toStdString();
}

// ---- ProgramFolder ----

ProgramFolder::ProgramFolder() {
    // Beside this program, so that a hard link is possible (no copy of a large file).
    root_ = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/programXXXXXX"));
    const QString self = QCoreApplication::applicationFilePath();
    exe_ = root_->filePath(QStringLiteral("quillbox"));
    // If the hard link fails, for example across file systems, the program is copied instead.
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(exe_).constData()) != 0)
        QFile::copy(self, exe_);
    QDir().mkpath(home() + QStringLiteral("/Documents"));
    QDir().mkpath(runtimeDir());
    // The runtime directory is restricted to its owner, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(runtimeDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString ProgramFolder::home() const {
    return root_->filePath(QStringLiteral("home"));
}
QString ProgramFolder::runtimeDir() const {
    return root_->filePath(QStringLiteral("run"));
}
QString ProgramFolder::dataFile() const {
    return root_->filePath(QStringLiteral("data/data.db"));
}
QString ProgramFolder::cfgFile() const {
    return home() + QStringLiteral("/Documents/softcfg/cfg.ini");
}

// The caller's entries go in first, so HOME, the two XDG paths and the platform set here override
// any entry of the same name.
QProcessEnvironment ProgramFolder::environment(const QStringList& entries) const {
    QProcessEnvironment env = environmentWith(entries);
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// ---- KillSchedule ----

bool KillSchedule::measure(ChildProgram& child, const QString& ready, const QString& done,
                           std::string* why) {
    // One whole run without a kill. The time from ready to done becomes workNs_, which kill()
    // needs, so measure comes first.
    if (!child.waitFor(ready, 60000)) {
        *why = "the child did not get ready\n" + child.log();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    if (!child.waitFor(done, 60000)) {
        *why = "the child did not finish its work\n" + child.log();
        return false;
    }
    workNs_ = timer.nsecsElapsed();
    if (!child.finish(10000) || child.process().exitCode() != 0) {
        *why = "the child did not end well\n" + child.log();
        return false;
    }
    return true;
}

bool KillSchedule::kill(int k, ChildProgram& child, const QString& ready, const QString& done,
                        std::string* why) {
    // slot = 1.25 × workNs_ / kills_, and kill k falls uniformly in [k·slot, (k+1)·slot). For
    // example, 800 ms of work and 10 kills give slot = 100 ms, so k = 3 lands 300–400 ms after
    // ready. Only the last kill waits for done instead.
    const double slot = double(workNs_) * 1.25 / kills_;
    lastDelayNs_ = qint64(slot * k + std::uniform_real_distribution<>(0, slot)(random_));
    if (!child.waitFor(ready, 60000)) {
        *why = "the child did not get ready\n" + child.log();
        return false;
    }
    if (k == kills_ - 1) {
        if (!child.waitFor(done, 60000)) {
            *why = "the child did not finish its work\n" + child.log();
            return false;
        }
    } else {
        // The moment is the point of the test: a real pause, not a wait for something.
        QThread::usleep(static_cast<unsigned long>(lastDelayNs_ / 1000));
    }
    // SIGKILL leaves the child no chance to tidy up, so its files stay as they were at that
    // instant. finish then reaps the process.
    if (::kill(pid_t(child.pid()), SIGKILL) != 0 || !child.finish(10000)) {
        *why = "the child could not be killed\n" + child.log();
        return false;
    }
    return true;
}

}  // namespace testing_support
