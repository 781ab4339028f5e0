// Export to CSV in KeePassXC's layout: what the file holds, who may read it, and that a file
// exported from one database imports into a fresh one with every field the same.

#include "data/acctexport.h"

#include <sys/stat.h>

#include "data/acctimport.h"
#include "data/csvfile.h"
#include "support/transferfixture.h"

using namespace transfertest;

namespace {

class AcctExportTest : public TransferTest {};

// Five awkward strings cover quotes, commas, line breaks, surrounding blanks and empty text.
// Categories alternate between one named with a slash and kMail.
TEST_F(AcctExportTest, RoundTripKeepsEveryFieldOfEveryAccount) {
    const QStringList awkward = {"say \"hi\", then go", "line one\nline two\r\nthree",
                                 " blanks around ", "", "网址,逗号"};
    // Row i takes awkward[i] as name and the next three, wrapping, as password, url and note. For
    // example, row 4 gets 网址,逗号 as name and the quoted text as password.
    for (int i = 0; i < awkward.size(); ++i)
        raw().rows(
            "insert into acctinfo(userid, accttype, acctname, acctuser, acctpwd, accturl, "
            "note, recno) values(?, ?, ?, ?, ?, ?, ?, ?)",
            {dm.UserID, i % 2 ? kMail : "自建/分类", awkward[i], "user" + QString::number(i),
             awkward[(i + 1) % awkward.size()], awkward[(i + 2) % awkward.size()],
             awkward[(i + 3) % awkward.size()], i + 1});
    const QList<QStringList> before = accounts();
    const QStringList createdBefore =
        raw().column("select createdate from acctinfo order by recno");

    const QString file = dir.filePath("out.csv");
    QString error;
    // Returns the count of exported accounts; here 全部 takes the rows of both categories.
    ASSERT_EQ(TAcctExport::exportFile(dm, "全部", file, &error), awkward.size())
        << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // Only the owner may read or write the export.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The fresh copy's kPhone fallback is not expected in the compared rows, since every row
    // carries its own group.
    QTemporaryDir other;
    const QString freshPath = other.filePath("data.db");
    ASSERT_TRUE(templateDatabase().copyTo(freshPath));
    QFile::setPermissions(freshPath, QFile::ReadOwner | QFile::WriteOwner);
    TDM fresh;
    fresh.OpenDatabase(freshPath);
    ASSERT_TRUE(fresh.Login(kAdmin, kAdminPwd, 1));
    TAcctImport import;
    ASSERT_TRUE(import.readFile(file, CsvEncoding::Utf8)) << import.error().message.toStdString();
    EXPECT_EQ(import.format(), CsvFormat::KeePassXC);
    import.prepare(fresh, kPhone);
    ASSERT_EQ(import.commit(fresh), awkward.size());
    fresh.CloseDatabase();

    datatest::RawDb back(freshPath, DatabaseKey());
    QList<QStringList> after;
    for (const QVariantList& row :
         back.rows("select " + kAccountColumns + " from acctinfo order by recno")) {
        QStringList texts;
        for (const QVariant& v : row) texts << v.toString();
        after << texts;
    }
    EXPECT_EQ(after, before);
    // Creation dates must match as well, so they travel through the file and the import keeps
    // them.
    EXPECT_EQ(back.column("select createdate from acctinfo order by recno"), createdBefore);
}

// An older, longer, world-readable file at the path shows that the export replaces it whole and
// drops the read-other permission.
TEST_F(AcctExportTest, OneCategoryInKeePassXcColumnsAndAnOldFileReplacedWhole) {
    addAccount(kMail, "网易", "zhang", "https://mail.163.com", 1);
    addAccount(kPhone, "手机", "li", "", 2);
    const QString file = dir.filePath("mail.csv");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer file that must not leave a tail behind\n");
        old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }
    QString error;
    ASSERT_EQ(TAcctExport::exportFile(dm, kMail, file, &error), 1);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    CsvTable table;
    CsvReadError readError;
    ASSERT_TRUE(ReadCsv(in.readAll(), CsvEncoding::Utf8, &table, &readError));
    // The header plus the one kMail account; the kPhone account is left out.
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows[0], QStringList({"Group", "Title", "Username", "Password", "URL", "Notes",
                                          "TOTP", "Icon", "Last Modified", "Created"}));
    // Categories are written as groups under Root/.
    EXPECT_EQ(table.rows[1].mid(0, 6),
              QStringList({"Root/" + kMail, "网易", "zhang", "x", "https://mail.163.com", ""}));
    // Column 9, Created, ends in Z, the UTC marker.
    EXPECT_TRUE(table.rows[1][9].endsWith("Z")) << table.rows[1][9].toStdString();
    EXPECT_EQ(in.permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // Any entry whose name contains mail.csv counts, hidden ones too, so a leftover temporary file
    // beside the export would fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter("mail.csv").size(), 1);

    // A folder that does not exist gives -1 and an error text.
    EXPECT_EQ(TAcctExport::exportFile(dm, kMail, dir.filePath("no/such/folder/x.csv"), &error), -1);
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
