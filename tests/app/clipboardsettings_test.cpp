// The clipboard's section of cfg.ini.
#include "app/clipboardsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates the softcfg folder and overwrites cfg.ini in it; the result of open() is not checked.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("softcfg/cfg.ini"));
    QDir().mkpath(dir.filePath(QStringLiteral("softcfg")));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// A missing section or key, a negative number and a non-number all fall back to the given 10,
// while 0 is accepted. A key of that name in another section is not read.
TEST(ClipboardSettings, ReadsTheDelayAndFallsBackOnNonsense) {
    const struct Case {
        const char* ini;
        int seconds;
    } cases[] = {
        {"", 10},
        {"[Clipboard]\nClearSeconds=30\n", 30},
        {"[Clipboard]\nClearSeconds=0\n", 0},  // never
        {"[Clipboard]\nClearSeconds=-5\n", 10},
        {"[Clipboard]\nClearSeconds=soon\n", 10},
        {"[Wnd]\nClearSeconds=3\n", 10},  // another section's key is not ours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // A fresh folder for each case keeps one case's file from leaking into the next.
        QTemporaryDir dir;
        EXPECT_EQ(ClipboardSettings::readClearSeconds(writeIni(dir, c.ini), 10), c.seconds);
    }
}

// writeDefault adds the Clipboard section and keeps the file's other sections.
TEST(ClipboardSettings, TheDefaultIsWrittenOnceAndAChoiceKept) {
    QTemporaryDir dir;
    const QString path = writeIni(dir, "[Wnd]\nLeft=5\n");
    ClipboardSettings::writeDefault(path, 10);
    EXPECT_EQ(ClipboardSettings::readClearSeconds(path, 99), 10);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Clipboard]")) << text.constData();
    EXPECT_TRUE(text.contains("Left=5")) << text.constData();
    f.close();

    // Writing to the same folder replaces the file, and an existing 0 must survive writeDefault
    // rather than being reset to 10.
    const QString chosen = writeIni(dir, "[Clipboard]\nClearSeconds=0\n");
    ClipboardSettings::writeDefault(chosen, 10);
    EXPECT_EQ(ClipboardSettings::readClearSeconds(chosen, 10), 0);
}

}  // namespace
