#pragma once

// The whole program run as a child process in a program folder of its own: the program is this
// test program, linked into a temporary folder (the data file lives in data/ beside the running
// program), with a home and a runtime folder of its own, run on one test of its own that starts
// the program's entry. The child tells its parent what happens through marker lines on its
// standard output.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

namespace programtest {

// Set in the child's environment to the scenario it is to play.
inline const char kChildEnv[] = "QUILLBOX_PROGRAM_CHILD";

// A marker line "@@<line>@@" written by the child to its standard output at once.
inline void tell(const QString& line) {
    std::fprintf(stdout, "\n@@%s@@\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A program folder with this test program in it, and a home of its own for cfg.ini.
class ProgramFolder {
public:
    ProgramFolder() {
        // Beside this program, so that a hard link is possible (no copy of a large file).
        root_ = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() +
                                                QStringLiteral("/programXXXXXX"));
        const QString self = QCoreApplication::applicationFilePath();
        exe_ = root_->filePath(QStringLiteral("quillbox"));
        if (::link(QFile::encodeName(self).constData(), QFile::encodeName(exe_).constData()) != 0)
            QFile::copy(self, exe_);
        QDir().mkpath(home() + QStringLiteral("/Documents"));
        QDir().mkpath(runtimeDir());
        QFile::setPermissions(
            runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString exe() const { return exe_; }
    QString home() const { return root_->filePath(QStringLiteral("home")); }
    QString runtimeDir() const { return root_->filePath(QStringLiteral("run")); }
    QString dataFile() const { return root_->filePath(QStringLiteral("data/data.db")); }
    QString cfgFile() const { return home() + QStringLiteral("/Documents/softcfg/cfg.ini"); }

    QProcessEnvironment environment(const QString& scenario) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), scenario);
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private:
    std::unique_ptr<QTemporaryDir> root_;
    QString exe_;
};

class Program {
public:
    // Starts the folder's program on the given test of its own; environment entries given here
    // are added to (or replace) the folder's.
    Program(const ProgramFolder& folder, const QString& scenario,
            const QString& childTest = QStringLiteral("ProgramChild.Run"),
            const QProcessEnvironment& extra = {}) {
        QProcessEnvironment env = folder.environment(scenario);
        for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
        process_.setProcessEnvironment(env);
        process_.start(folder.exe(), {QStringLiteral("--gtest_filter=") + childTest});
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool waitFor(const QString& marker, int timeoutMs) {
        const QByteArray wanted = "@@" + marker.toUtf8() + "@@";
        QElapsedTimer timer;
        timer.start();
        while (!output_.contains(wanted)) {
            if (timer.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning) {
                output_ += process_.readAllStandardOutput();
                return output_.contains(wanted);
            }
            process_.waitForReadyRead(50);
            output_ += process_.readAllStandardOutput();
        }
        return true;
    }
    // The text of the first marker line that starts with prefix, without the prefix; empty when
    // there is none yet.
    QString markerValue(const QString& prefix) const {
        const QByteArray start = "@@" + prefix.toUtf8();
        for (const QByteArray& line : output_.split('\n'))
            if (line.startsWith(start) && line.endsWith("@@"))
                return QString::fromUtf8(line.mid(start.size(), line.size() - start.size() - 2));
        return {};
    }
    bool finish(int timeoutMs = 60000) {
        const bool done = process_.waitForFinished(timeoutMs);
        output_ += process_.readAllStandardOutput();
        return done;
    }
    // Lines "@@prompt:<caption>:<text>@@" the child wrote for every box it would have shown.
    QStringList prompts() const {
        QStringList out;
        for (const QByteArray& line : output_.split('\n'))
            if (line.startsWith("@@prompt:"))
                out << QString::fromUtf8(line.mid(9, line.size() - 11));
        return out;
    }
    QProcess process_;
    QByteArray output_;
    std::string log() const { return output_.toStdString(); }
};

}  // namespace programtest
