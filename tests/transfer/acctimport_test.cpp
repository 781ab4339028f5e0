// Import of accounts from the CSV files of other keepers and browsers: a real KeePassXC export,
// the documented layouts of Bitwarden, Chrome, Edge and Firefox, a file mapped by hand; what the
// preview flags and that the write is all or nothing.

#include "data/acctimport.h"

#include <QDateTime>
#include <QProcess>

#include "dal/dberror.h"
#include "support/transferfixture.h"

using namespace transfertest;

namespace {

class AcctImportTest : public TransferTest {};

// Runs keepassxc-cli with its own HOME, feeding `input` to its standard input.
bool keepass(const QString& home, const QStringList& args, const QByteArray& input,
             QByteArray* out = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // The runtime folder points at the test's home too, so nothing the tool keeps there lands
    // outside the test folder.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("keepassxc-cli"), args);
    if (!process.waitForStarted()) return false;
    // All input is written before the channel closes, so each password prompt reads its own
    // newline-ended line from stdin.
    process.write(input);
    process.closeWriteChannel();
    // Waits up to a minute; a timeout, a crash or a non-zero exit counts as failure.
    if (!process.waitForFinished(60000)) return false;
    if (out) *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST_F(AcctImportTest, RealKeePassXcExportComesInWithGroupsAsCategories) {
    if (QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli")).isEmpty())
        GTEST_SKIP() << "keepassxc-cli is not installed; the KeePassXC file cannot be made";
    const QString home = dir.filePath(QStringLiteral("kphome"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QString kdbx = dir.filePath(QStringLiteral("peer.kdbx"));
    const QByteArray pw = "peer-pass\n";
    // db-create reads the password and its repetition, hence pw twice.
    ASSERT_TRUE(keepass(home, {"db-create", "-p", kdbx}, pw + pw));
    ASSERT_TRUE(keepass(home, {"mkdir", kdbx, kMail}, pw));
    ASSERT_TRUE(keepass(home, {"mkdir", kdbx, "工作"}, pw));
    // The entry puts a comma in the user, a quote and a comma in the password and a line break in
    // the notes, to test quoting as a real writer produces it.
    ASSERT_TRUE(keepass(home,
                        {"add", "-u", "zhang, san", "--url", "https://mail.163.com", "--notes",
                         "第一行\n第二行", "-p", kdbx, kMail + "/网易"},
                        pw + "pa\"ss,word\n"));
    // The leading blank of this password must survive the import.
    ASSERT_TRUE(keepass(home, {"add", "-u", "li", "-p", kdbx, "工作/内网"}, pw + " lead\n"));
    // This entry sits in the root group, so it takes the chosen kPhone category.
    ASSERT_TRUE(keepass(home, {"add", "-u", "root", "-p", kdbx, "顶层"}, pw + "r\n"));
    QByteArray csv;
    ASSERT_TRUE(keepass(home, {"export", "--format", "csv", kdbx}, pw, &csv));

    // The stored account at recno 7 makes the three imports number 8, 9 and 10 after it.
    addAccount(kPhone, "旧的", "old", "", 7);
    TAcctImport import;
    ASSERT_TRUE(import.readBytes(csv, CsvEncoding::Utf8)) << import.error().message.toStdString();
    EXPECT_EQ(import.format(), CsvFormat::KeePassXC);
    import.prepare(dm, kPhone);
    // 工作 is the only group not yet a category, so kMail and the root entry are not flagged new.
    ASSERT_EQ(import.rows().size(), 3);
    EXPECT_EQ(import.newCategories(), QStringList({"工作"}));
    EXPECT_EQ(import.includedCount(), 3);
    EXPECT_EQ(import.commit(dm), 3);

    QList<QStringList> stored = accounts();
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0][1], "旧的");
    stored.removeFirst();
    std::sort(stored.begin(), stored.end());
    QList<QStringList> expected = {
        {kMail, "网易", "zhang, san", "pa\"ss,word", "https://mail.163.com", "第一行\n第二行"},
        {"工作", "内网", "li", " lead", "", ""},
        {kPhone, "顶层", "root", "r", "", ""},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
    // Numbered after the stored rows; KeePassXC's creation time kept.
    EXPECT_EQ(raw().column("select recno from acctinfo where acctname<>'旧的' order by recno"),
              QStringList({"8", "9", "10"}));
    // The tool made the entry moments ago, so a kept creation time lies within 600 s of now. It is
    // parsed as local time.
    const QDateTime created = QDateTime::fromString(
        raw().scalar("select createdate from acctinfo where acctname='内网'").toString(),
        "yyyy-MM-dd HH:mm:ss");
    EXPECT_LT(std::abs(created.secsTo(QDateTime::currentDateTime())), 600);
    // New categories are appended at the end of the list.
    EXPECT_EQ(dm.GetCategoryList().last(), "工作");
}

// One sample file with its expected format, row count and first row.
struct SampleCase {
    const char* file;
    CsvFormat format;
    int rows;
    QStringList first;  // category, name, user, password, url, note of the first row
};

TEST_F(AcctImportTest, DocumentedLayoutsAreRecognisedAndMapped) {
    // The Edge sample is expected to be recognised as Chrome's layout.
    const SampleCase cases[] = {
        {"bitwarden.csv",
         CsvFormat::Bitwarden,
         3,
         {"Social", "Twitter", "me@example.com", "pa\"ss", "https://twitter.com/login", ""}},
        {"chrome.csv",
         CsvFormat::Chrome,
         2,
         {kMail, "example.com", "bob", "p,w", "https://example.com/login", ""}},
        {"edge.csv",
         CsvFormat::Chrome,
         1,
         {kMail, "accounts.google.com", "carol@gmail.com", "hunter2",
          "https://accounts.google.com/", ""}},
        {"firefox.csv",
         CsvFormat::Firefox,
         1,
         {kMail, "www.mozilla.org", "dave", "Pa ss ", "https://www.mozilla.org", ""}},
    };
    for (const SampleCase& c : cases) {
        TAcctImport import;
        ASSERT_TRUE(import.readFile(samplePath(c.file), CsvEncoding::Utf8))
            << c.file << ": " << import.error().message.toStdString();
        EXPECT_EQ(import.format(), c.format) << c.file;
        import.prepare(dm, kMail);
        ASSERT_EQ(import.rows().size(), c.rows) << c.file;
        const ImportRow& r = import.rows().first();
        // Every sample is prepared with kMail as the fallback, so folder-less rows show kMail.
        EXPECT_EQ(QStringList({r.category, r.name, r.user, r.password, r.url, r.note}), c.first)
            << c.file;
    }
    // Bitwarden: a folder-less login goes to the chosen category, with its two-line note.
    TAcctImport bitwarden;
    ASSERT_TRUE(bitwarden.readFile(samplePath("bitwarden.csv"), CsvEncoding::Utf8));
    bitwarden.prepare(dm, kPhone);
    EXPECT_EQ(bitwarden.rows()[1].category, kPhone);
    EXPECT_EQ(bitwarden.rows()[1].note, "first line\r\nsecond line");
    EXPECT_EQ(bitwarden.rows()[1].line, 3);
    EXPECT_EQ(bitwarden.rows()[2].line, 5);
    // Social is not yet a category, so its row is flagged new.
    EXPECT_TRUE(bitwarden.rows()[0].newCategory);
    // Chrome: Chinese text after a byte-order mark.
    TAcctImport chrome;
    ASSERT_TRUE(chrome.readFile(samplePath("chrome.csv"), CsvEncoding::Utf8));
    chrome.prepare(dm, kMail);
    EXPECT_EQ(chrome.rows()[1].name, "网易邮箱");
    EXPECT_EQ(chrome.rows()[1].note, "工作邮箱");
}

TEST_F(AcctImportTest, AnOtherFileIsReadThroughTheUsersMapping) {
    TAcctImport import;
    ASSERT_TRUE(import.readFile(samplePath("other.csv"), CsvEncoding::Utf8));
    EXPECT_EQ(import.format(), CsvFormat::Other);
    // An unknown header gives no usable column map until the user sets one.
    EXPECT_FALSE(import.columns().usable());
    ColumnMap map;
    // Fields map to zero-based columns. Category stays unmapped, so the chosen kPhone applies.
    map[AcctField::Name] = 0;
    map[AcctField::User] = 1;
    map[AcctField::Password] = 2;
    map[AcctField::Url] = 3;
    map[AcctField::Notes] = 4;
    import.setColumns(map);
    import.prepare(dm, kPhone);
    ASSERT_EQ(import.commit(dm), 1);
    EXPECT_EQ(accounts(), QList<QStringList>(
                              {{kPhone, "论坛", "u1", "p1", "https://bbs.example", "旧工具导出"}}));
}

TEST_F(AcctImportTest, DuplicatesAndOverlongValuesAreFlaggedAndLeftToTheUser) {
    addAccount(kMail, "网易", "zhang", "https://mail.163.com", 1);
    const QString longName(51, QChar(u'长'));
    const QString fits(50, QChar(u'好'));
    // Row 0 matches a stored account on name, url and user; row 1 differs in user; row 2 has a
    // 51-character name and row 3 a 50-character one. Row 5 repeats row 4 except for the password.
    const QByteArray csv = QStringLiteral(
                               "name,url,username,password\n"
                               "网易,https://mail.163.com,zhang,new\n"  // stored
                               "网易,https://mail.163.com,li,x\n"       // other user
                               "%1,https://a,u,p\n"                     // too long
                               "%2,https://b,u,p\n"                     // just fits
                               "c,https://c,u,p\n"
                               "c,https://c,u,p2\n")  // repeats the row above
                               .arg(longName, fits)
                               .toUtf8();
    TAcctImport import;
    ASSERT_TRUE(import.readBytes(csv, CsvEncoding::Utf8));
    import.prepare(dm, kMail);
    QVector<bool> duplicate, include, overlong;
    for (const ImportRow& r : import.rows()) {
        duplicate << r.duplicate;
        include << r.include;
        overlong << !r.tooLong.isEmpty();
    }
    // Only rows 0 and 5 are duplicates. A match on name, url and user counts, whether against
    // stored accounts or an earlier row of the file.
    EXPECT_EQ(duplicate, QVector<bool>({true, false, false, false, false, true}));
    // The name limit is 50 characters: 51 is flagged, 50 fits.
    EXPECT_EQ(overlong, QVector<bool>({false, false, true, false, false, false}));
    // Every flagged row starts excluded.
    EXPECT_EQ(include, QVector<bool>({false, true, false, true, true, false}));
    EXPECT_EQ(import.rows()[2].tooLong, QStringList({"名称"}));
    EXPECT_EQ(import.rows()[2].name, longName);  // flagged, not cut

    import.setImportDuplicates(true);
    // Rows 1, 3 and 4 plus the two duplicates give 5; the overlong row still waits.
    EXPECT_EQ(import.includedCount(), 5);
    import.setImportTooLong(true);
    // Allowing overlong values as well brings in all 6 rows.
    ASSERT_EQ(import.commit(dm), 6);
    EXPECT_EQ(raw().scalar("select acctname from acctinfo where accturl='https://a'").toString(),
              longName);
    // The 6 imported rows plus the one stored account.
    EXPECT_EQ(raw().scalar("select count(*) from acctinfo").toInt(), 7);
}

// A trigger refuses the second row, so the first insert and the new category must both be rolled
// back.
TEST_F(AcctImportTest, AFailureOrACancelImportsNothing) {
    const QByteArray csv =
        "Group,Title,Username,Password,URL,Notes\n"
        "Root/新类,a,u,p,,\n"
        "Root/新类,boom,u,p,,\n";
    raw().rows(
        "create trigger refuse before insert on acctinfo when new.acctname='boom' "
        "begin select raise(abort, 'refused by test'); end");
    TAcctImport import;
    ASSERT_TRUE(import.readBytes(csv, CsvEncoding::Utf8));
    import.prepare(dm, kMail);
    EXPECT_EQ(import.newCategories(), QStringList({"新类"}));
    // A failed write throws dal::DbError and leaves neither rows nor the new category.
    EXPECT_THROW(import.commit(dm), dal::DbError);
    EXPECT_EQ(raw().scalar("select count(*) from acctinfo").toInt(), 0);
    EXPECT_FALSE(dm.GetCategoryList().contains("新类"));

    raw().rows("drop trigger refuse");
    int calls = 0;
    // A progress callback that returns false cancels: it is called once, with total 2, and commit
    // returns -1 with nothing written.
    EXPECT_EQ(import.commit(dm,
                            [&](int done, int total) {
                                ++calls;
                                EXPECT_EQ(total, 2);
                                EXPECT_LE(done, total);
                                return false;
                            }),
              -1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(raw().scalar("select count(*) from acctinfo").toInt(), 0);
    EXPECT_FALSE(dm.GetCategoryList().contains("新类"));
    // The same prepared import can be committed again after a failure or a cancel.
    EXPECT_EQ(import.commit(dm), 2);
    EXPECT_TRUE(dm.GetCategoryList().contains("新类"));
}

// The stored account belongs to the default user, so it is no duplicate for 李四. recno counts per
// user, so 李四's first row still gets 1.
TEST_F(AcctImportTest, AnotherUsersAccountsNeitherCountAsDuplicatesNorReceiveRows) {
    dm.AddUser("李四", "pw", 0);
    addAccount(kMail, "网易", "zhang", "", 1);
    ASSERT_TRUE(dm.Login("李四", "pw", 0));
    TAcctImport import;
    ASSERT_TRUE(import.readBytes("name,url,username,password\n网易,,zhang,x\n", CsvEncoding::Utf8));
    import.prepare(dm, kMail);
    EXPECT_FALSE(import.rows()[0].duplicate);
    ASSERT_EQ(import.commit(dm), 1);
    EXPECT_EQ(raw().scalar("select recno from acctinfo where userid=?", {dm.UserID}).toInt(), 1);
}

}  // namespace
