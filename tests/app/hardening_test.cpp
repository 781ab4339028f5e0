// The real program, as another process of the same user sees it: no core file can be written
// and its memory cannot be read through /proc, from the moment it has started.
//
// The kernel shows a process that is not dumpable by handing its /proc files to root. So the
// program runs as a user other than root: as this user when the test is not root, as "nobody"
// when it is.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr uid_t kNobody = 65534;

QString procFile(qint64 pid, const char* name) {
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QString::fromLatin1(name));
}

// The value columns of one line of /proc/PID/limits, e.g. {"0", "0", "bytes"}.
QStringList limitOf(qint64 pid, const QString& name) {
    QFile file(procFile(pid, "limits"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name.toLatin1()))
            return QString::fromLatin1(line.mid(name.size()))
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {};
}

// The real user id from the "Uid:" line of /proc/PID/status.
long statusUid(qint64 pid) {
    QFile file(procFile(pid, "status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Uid:")) return line.mid(4).simplified().split(' ').value(0).toLong();
    return -1;
}

TEST(ProcessHardening, TheRunningProgramWritesNoCoreAndIsNotDumpable) {
    const bool asRoot = ::geteuid() == 0;
    const uid_t runAs = asRoot ? kNobody : ::geteuid();

    // A program folder of its own beside the build (the data file is made beside the program).
    QTemporaryDir root(QStringLiteral(QUILLBOX_BINARY_DIR "/hardeningXXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString exe = root.filePath(QStringLiteral("quillbox"));
    const QByteArray built = QFile::encodeName(QStringLiteral(QUILLBOX_BINARY_DIR "/quillbox"));
    if (::link(built.constData(), QFile::encodeName(exe).constData()) != 0)
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(built), exe));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString runtime = root.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    if (asRoot) {
        for (const QString& path :
             {root.path(), home, home + QStringLiteral("/Documents"), runtime})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    if (asRoot) {
        program.setChildProcessModifier([] {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        });
    }
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const qint64 pid = program.processId();

    // The first start creates the data file from its start sequence, long after main() began.
    const QString dataFile = root.filePath(QStringLiteral("data/data.db"));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(dataFile) && program.state() == QProcess::Running &&
           waited.elapsed() < 60000)
        program.waitForFinished(50);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(dataFile));

    EXPECT_EQ(statusUid(pid), long(runAs));
    // Core files: both the soft and the hard limit are 0.
    const QStringList core = limitOf(pid, QStringLiteral("Max core file size"));
    ASSERT_GE(core.size(), 2);
    EXPECT_EQ(core.at(0), QStringLiteral("0"));
    EXPECT_EQ(core.at(1), QStringLiteral("0"));
    // Not dumpable: the kernel gives the process's /proc files to root, not to its user.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(procFile(pid, "status")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(0));
    ASSERT_EQ(::stat(QFile::encodeName(procFile(pid, "mem")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(0));
    if (!asRoot) {
        // And a process of the same user cannot read its memory.
        QFile mem(procFile(pid, "mem"));
        EXPECT_FALSE(mem.open(QIODevice::ReadOnly));
    }

    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

}  // namespace
