/*
 * Tests for ini::parseInteger and ini::IniFile, pinning down how settings files are read, written,
 * loaded and saved. Each test builds a file through parse() or the write calls, then checks the
 * read calls or compares serialize() output byte for byte. The expected behaviour: reading
 * tolerates junk, section and key lookup ignores case, writing cleans keys and values so that
 * parsing the output gives back the same file, and bad files load as empty. The helpers readAll
 * and writeAll touch the disk without IniFile, so saved bytes are checked on their own.
 */
#include "ini/inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <optional>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty expectation.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed assertion here returns from this helper only, not from the calling test.
void writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

}  // namespace

// Accepted forms are an optional sign, surrounding spaces, leading zeros and 0x or 0X hex. The
// range is checked on the signed value, so "-2147483648" passes while "0x80000000" is refused.
TEST(IniInteger, ParsesStrictDecimalAndHexWithin32Bits) {
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"870", 870},
        {"+5", 5},
        {"-12", -12},
        {" 42 ", 42},
        {"0", 0},
        {"007", 7},
        {"0x10", 16},
        {"0X1f", 31},
        {"-0x10", -16},
        {"0x7FFFFFFF", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x80000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x", std::nullopt},
        {"0xG1", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"$10", std::nullopt},
        {"\u0663", std::nullopt},  // a digit, but not an ASCII one
    };
    for (const auto& c : cases) {
        // Streaming the input text names the failing case in the message.
        EXPECT_EQ(ini::parseInteger(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// The input mixes a UTF-8 byte order mark, CRLF and LF endings, comments, junk lines and spaces
// around names and brackets.
TEST(IniFile, ReadsTolerantlyAndKeepsKeysLiterally) {
    const QByteArray text =
        "\xEF\xBB\xBF"
        "; a comment\r\n"
        "# another\r\n"
        "\r\n"
        "[Wnd]\r\n"
        "Left = 10\r\n"
        "Top=0x20\r\n"
        "this line is garbage\r\n"
        "=no key\r\n"
        "[broken section\r\n"
        "Width=abc\r\n"
        "Left=99\r\n"  // a second Left: readers answer with the first
        "  [ grid ]  \n"
        "grid.acctname=1,120,0,1,0,0,0,0,0\n"
        "(Default)=18,1\n"
        "grid.note=a=b\n"
        "[wnd]\n"
        "Height=300\n";
    const ini::IniFile file = ini::IniFile::parse(text);

    EXPECT_EQ(file.readInteger("Wnd", "Left", -1), 10);
    // "WND" and "top" still find "[Wnd]" and "Top", and "0x20" is read as hex, giving 32.
    EXPECT_EQ(file.readInteger("WND", "top", -1), 32);
    // "abc" is not an integer, so the default 870 comes back.
    EXPECT_EQ(file.readInteger("Wnd", "Width", 870), 870);
    EXPECT_EQ(file.readInteger("Wnd", "Height", 500), 300);  // same section, other spelling
    EXPECT_EQ(file.readInteger("Wnd", "Missing", 7), 7);
    EXPECT_EQ(file.readString("grid", "grid.acctname"), "1,120,0,1,0,0,0,0,0");
    EXPECT_EQ(file.readString("grid", "(Default)"), "18,1");
    // Only the first '=' splits the line, so the value keeps "a=b".
    EXPECT_EQ(file.readString("grid", "grid.note"), "a=b");
    EXPECT_EQ(file.readString("nothere", "x", "fallback"), "fallback");
    // "[broken section" opens no section and "[wnd]" merges into "Wnd", leaving two names in their
    // first-seen spelling, with "  [ grid ]  " trimmed to "grid".
    EXPECT_EQ(file.sections(), QStringList({"Wnd", "grid"}));
}

TEST(IniFile, WritesAPlainFileThatReadsBackUnchanged) {
    ini::IniFile file;
    file.writeInteger("Wnd", "Left", -5);
    file.writeInteger("Wnd", "Width", 870);
    file.writeString("grid", "grid.acctname", "1,120,0,1,0,0,0,0,0");
    file.writeString("grid", "(Default)", "18,1");
    file.writeString("misc", "名称", "中文 值");
    file.writeInteger("Wnd", "LEFT", 7);  // replaces, keeps the first spelling

    const QByteArray expected =
        "[Wnd]\nLeft=7\nWidth=870\n\n"
        "[grid]\ngrid.acctname=1,120,0,1,0,0,0,0,0\n(Default)=18,1\n\n"
        "[misc]\n" +
        QStringLiteral("名称=中文 值\n").toUtf8();
    // Sections are parted by one blank line with none after the last, and non-ASCII text is
    // written as UTF-8.
    EXPECT_EQ(file.serialize(), expected);

    const ini::IniFile again = ini::IniFile::parse(file.serialize());
    EXPECT_EQ(again.serialize(), expected);
    EXPECT_EQ(again.readString("misc", "名称"), "中文 值");
}

// Cleaning turns '=' into a space, drops a leading '[' or ';', turns CR and LF each into a space,
// and leaves out keys that end up empty.
TEST(IniFile, WritingCannotBreakTheFileStructure) {
    ini::IniFile file;
    file.writeString("s", "key=with=equals", "line one\r\nline two");
    file.writeString("s", "[looks like a section", "1");
    file.writeString("s", ";comment-like", "2");
    file.writeString("s", "", "ignored");
    file.writeString("s", "\n", "ignored too");

    const ini::IniFile again = ini::IniFile::parse(file.serialize());
    EXPECT_EQ(again.keys("s"),
              QStringList({"key with equals", "looks like a section", "comment-like"}));
    // "\r\n" becomes two spaces, hence the double space.
    EXPECT_EQ(again.readString("s", "key with equals"), "line one  line two");
    EXPECT_EQ(again.readString("s", "looks like a section"), "1");
}

TEST(IniFile, EraseSectionRemovesItWhole) {
    ini::IniFile file = ini::IniFile::parse("[a]\nx=1\n[grid]\ngrid.old=1,2\n[b]\ny=2\n");
    // The upper-case name still removes "[grid]" along with all its keys.
    file.eraseSection("GRID");
    EXPECT_FALSE(file.hasSection("grid"));
    EXPECT_EQ(file.serialize(), QByteArray("[a]\nx=1\n\n[b]\ny=2\n"));
    file.eraseSection("absent");  // nothing to do
    EXPECT_EQ(file.sections(), QStringList({"a", "b"}));
}

// Keys before any header belong to the section named by the empty string and are written first,
// with no header.
TEST(IniFile, KeysBeforeAnySectionSurviveARoundTrip) {
    ini::IniFile file = ini::IniFile::parse("top=1\n[s]\nk=v\n");
    EXPECT_EQ(file.readString("", "top"), "1");
    file.writeString("s", "k2", "v2");
    EXPECT_EQ(file.serialize(), QByteArray("top=1\n\n[s]\nk=v\nk2=v2\n"));
}

TEST(IniFile, UnreadableOrHostileContentReadsAsEmptyOrPartly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // Missing file and a folder in place of the file.
    EXPECT_TRUE(ini::IniFile::load(dir.filePath("missing.ini")).sections().isEmpty());
    // A folder in place of the file loads as empty.
    EXPECT_TRUE(ini::IniFile::load(dir.path()).sections().isEmpty());

    // Random bytes, including zero bytes and broken UTF-8: no crash, whatever comes out.
    QByteArray noise(64 * 1024, '\0');
    // The fixed seed gives the same noise on every run.
    QRandomGenerator generator(12345);
    for (char& byte : noise) byte = static_cast<char>(generator.bounded(256));
    // The lines before the noise stay readable.
    writeAll(dir.filePath("noise.ini"), "[Wnd]\nLeft=5\n" + noise);
    EXPECT_EQ(ini::IniFile::load(dir.filePath("noise.ini")).readInteger("Wnd", "Left", 0), 5);

    // An overlong line is skipped, the lines around it still count.
    const QByteArray longLine = "Top=" + QByteArray(ini::IniFile::MaxLineLength + 10, '1') + "\n";
    writeAll(dir.filePath("long.ini"), "[Wnd]\nLeft=5\n" + longLine + "Width=600\n");
    const ini::IniFile withLongLine = ini::IniFile::load(dir.filePath("long.ini"));
    EXPECT_EQ(withLongLine.readInteger("Wnd", "Left", 0), 5);
    EXPECT_FALSE(withLongLine.hasKey("Wnd", "Top"));
    EXPECT_EQ(withLongLine.readInteger("Wnd", "Width", 0), 600);

    // A file over the size limit is not read at all.
    QByteArray huge = "[Wnd]\nLeft=5\n";
    // The newlines alone fill MaxFileSize, so with the header the file is over the limit and even
    // its valid first lines are dropped.
    huge += QByteArray(ini::IniFile::MaxFileSize, '\n');
    writeAll(dir.filePath("huge.ini"), huge);
    EXPECT_TRUE(ini::IniFile::load(dir.filePath("huge.ini")).sections().isEmpty());
}

TEST(IniFile, SaveReplacesTheFileWholeOrNotAtAll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("cfg.ini");

    ini::IniFile file;
    file.writeInteger("Wnd", "Left", 1);
    QString error;
    ASSERT_TRUE(file.save(path, &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("[Wnd]\nLeft=1\n"));

    file.writeInteger("Wnd", "Left", 2);
    ASSERT_TRUE(file.save(path));
    EXPECT_EQ(readAll(path), QByteArray("[Wnd]\nLeft=2\n"));
    // The save leaves no temporary file beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"cfg.ini"}));  // no leftovers

    // A folder that cannot take the file: the save fails with a reason, the old file stays.
    const QString readOnlyDir = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(readOnlyDir));
    writeAll(readOnlyDir + "/cfg.ini", "[Wnd]\nLeft=9\n");
    QFile::setPermissions(readOnlyDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // This probe shows whether the permission is enforced, since a privileged user can still
    // write.
    const bool canStillWrite = QFile(readOnlyDir + "/probe").open(QIODevice::WriteOnly);
    if (!canStillWrite) {  // running as root ignores the permission
        error.clear();
        EXPECT_FALSE(file.save(readOnlyDir + "/cfg.ini", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(readOnlyDir + "/cfg.ini"), QByteArray("[Wnd]\nLeft=9\n"));
    }
    // Write access is restored so that QTemporaryDir can delete the folder.
    QFile::setPermissions(readOnlyDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A path whose folder is a plain file fails for every user.
    writeAll(dir.filePath("plain"), "x");
    // The parent is a regular file, so the save fails whatever the user's rights.
    EXPECT_FALSE(file.save(dir.filePath("plain/cfg.ini"), &error));
}
