// Where the database lives: beside a program that may keep it there, otherwise in the user's own
// data folder. The tests run as root, who may write anywhere, so the folders that "this user
// cannot write" are checked from a child process running as nobody.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/paths.h"

namespace {

// A program folder with what a case puts in it, readable (not writable) by everybody.
class ProgramFolder {
public:
    ProgramFolder() {
        QFile::setPermissions(root_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther |
                                                QFile::ReadGroup | QFile::ExeGroup);
        QDir().mkpath(bin());
    }
    QString bin() const { return root_.filePath(QStringLiteral("usr/bin")); }
    void add(const QString& relative) {
        const QString path = QDir(bin()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The program folder (not its data folder) becomes writable by every user.
    void openUpForEverybody() { QFile::setPermissions(bin(), QFile::Permissions(0x7777)); }

private:
    QTemporaryDir root_;
};

// ChooseDataFolder as the user nobody sees it.
QString chooseAsNobody(const QString& programDir, const QString& userDataHome) {
    int channel[2];
    if (pipe(channel) != 0) return QStringLiteral("<no pipe>");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const gid_t nogroup = 65534;
        const uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(90);
        const QByteArray answer = ChooseDataFolder(programDir, userDataHome).toUtf8();
        const bool written = write(channel[1], answer.constData(), answer.size()) == answer.size();
        _exit(written ? 0 : 91);
    }
    close(channel[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<child failed %1>").arg(status);
    return QString::fromUtf8(answer);
}

const QString kUserData = QStringLiteral("/home/someone/.local/share");
const QString kOwnFolder = QStringLiteral("/home/someone/.local/share/quillbox/data/");

}  // namespace

TEST(DataFolder, ChosenByWhatTheProgramFolderHoldsAndWhoMayWriteIt) {
    struct Case {
        const char* name;
        QStringList files;  // relative to the program folder
        bool asNobody;      // asked by nobody, who may not write the program folder...
        bool open;          // ...unless it is open to everybody
        bool beside;        // expected: data/ beside the program, else the user's folder
    };
    const QString entry = InstalledMenuEntry();
    const Case cases[] = {
        {"a build folder", {}, false, false, true},
        {"a copy on a stick with its data", {"data/data.db"}, false, false, true},
        {"an installed copy", {entry}, false, false, false},
        {"an installed copy that kept data beside itself",
         {entry, "data/data.db"},
         false,
         false,
         true},
        {"a folder this user cannot write", {}, true, false, false},
        {"a folder this user cannot write, holding data", {"data/data.db"}, true, false, true},
        {"a folder open to everybody", {}, true, true, true},
        {"a folder open to everybody, its data folder not", {"data/readme"}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        for (const QString& file : c.files) folder.add(file);
        if (c.open) folder.openUpForEverybody();
        const QString chosen = c.asNobody ? chooseAsNobody(folder.bin(), kUserData)
                                          : ChooseDataFolder(folder.bin(), kUserData);
        EXPECT_EQ(chosen, c.beside ? folder.bin() + "/data/" : kOwnFolder);
    }
}

TEST(DataFolder, TheUsersFolderFollowsXdgDataHome) {
    // The test program's own folder is a writable build folder, so the choice is made on
    // an installed layout instead.
    ProgramFolder folder;
    folder.add(InstalledMenuEntry());
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(dataHome, qEnvironmentVariable("XDG_DATA_HOME"));
    EXPECT_EQ(ChooseDataFolder(folder.bin(), dataHome), dataHome + "/quillbox/data/");
}

TEST(DataFolder, InitPathsMakesTheDataFolderBesideThisTestProgram) {
    InitPaths();
    const QString programDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    EXPECT_EQ(Paths().DataFile, programDir + "/data/data.db");
    EXPECT_TRUE(QFileInfo(programDir + "/data").isDir());
}
