// Import and export from the accounts page: the buttons, the preview window with its ticks and
// choices, the GBK question, the warning before an export, and the list shown afterwards.

#include <sys/stat.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>

#include "forms/uExportAcct.h"
#include "forms/uImportAcct.h"
#include "support/acctpagefixture.h"

using namespace pagetest;

namespace {

// QUILLBOX_TEST_SOURCE_DIR is a string literal joined to the folder at compile time; the name is
// appended at run time.
QString sample(const char* name) {
    return QStringLiteral(QUILLBOX_TEST_SOURCE_DIR "/transfer/samples/") + name;
}

// Runs `act` on the preview window as soon as it is shown modally.
void whenPreviewShows(std::function<void(TImportAcctForm*)> act) {
    // Polled every 10 ms because importFile does not return while the preview is modal; ticks do
    // nothing until a visible TImportAcctForm is the active modal widget.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* form = qobject_cast<TImportAcctForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible()) return;
        // Stopped before act runs, so a tick during act's own event processing cannot run act
        // twice; deleteLater then frees the heap timer.
        timer->stop();
        timer->deleteLater();
        act(form);
    });
    timer->start();
}

QTableWidget* table(TImportAcctForm* form) {
    return form->findChild<QTableWidget*>("tblPreview");
}
QPushButton* okButton(TImportAcctForm* form) {
    return form->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Ok);
}

class AcctTransferPageTest : public AcctPageTest {};

TEST_F(AcctTransferPageTest, PreviewImportsTheTickedRowsAfterTheTypedOnes) {
    // Typed into the first blank row before importing; the checks afterwards show imported
    // accounts are placed after it.
    g().type(0, "acctname", "typed");
    g().type(0, "acctuser", "me");
    QStringList shownNames, shownPasswords;
    whenPreviewShows([&](TImportAcctForm* form) {
        QTableWidget* t = table(form);
        for (int row = 0; row < t->rowCount(); ++row) {
            shownNames << t->item(row, 3)->text();
            shownPasswords << t->item(row, 5)->text();
        }
        // Untick the first row from the keyboard, then import.
        t->setFocus();
        t->setCurrentCell(0, 0);
        // Space toggles the tick of the current row, leaving one of the two sample rows to import,
        // as the summary reads.
        QTest::keyClick(t, Qt::Key_Space);
        EXPECT_TRUE(
            form->findChild<QLabel*>("lblSummary")->text().startsWith("共 2 行，将导入 1 个帐户"));
        QTest::mouseClick(okButton(form), Qt::LeftButton);
    });
    page->importFile(sample("chrome.csv"));
    EXPECT_EQ(shownNames, QStringList({"example.com", "网易邮箱"}));
    EXPECT_EQ(shownPasswords, QStringList({"***", "***"}));  // as the grid shows them
    EXPECT_EQ(selectedCategory(), kDefaultCategories[0]);
    // Grid: the typed row, then the one imported row, then blanks; the database holds the same two
    // in recno order.
    EXPECT_EQ(g().columnText("acctname").mid(0, 3), QStringList({"typed", "网易邮箱", ""}));
    EXPECT_EQ(db.column("select acctname from acctinfo order by recno"),
              QStringList({"typed", "网易邮箱"}));
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(AcctTransferPageTest, DuplicatesStayOutUntilTheUserSaysOtherwise) {
    // An existing example.com account in the second category makes a sample row a duplicate: it is
    // left out at first (1 included) and counted once rbImportDup is chosen (2).
    store({{kDefaultCategories[1], "example.com", "bob", "x", "https://example.com/login", ""}});
    clickListEntry(list(), kDefaultCategories[1]);
    int before = -1, after = -1;
    QString remark;
    whenPreviewShows([&](TImportAcctForm* form) {
        before = form->import().includedCount();
        remark = table(form)->item(0, 8)->text();
        // Rows without a folder go to the category the page shows.
        EXPECT_EQ(table(form)->item(0, 2)->text(), kDefaultCategories[1]);
        QTest::mouseClick(form->findChild<QRadioButton*>("rbImportDup"), Qt::LeftButton);
        after = form->import().includedCount();
        QTest::mouseClick(okButton(form), Qt::LeftButton);
    });
    page->importFile(sample("chrome.csv"));
    EXPECT_EQ(before, 1);
    EXPECT_TRUE(remark.contains("重复")) << remark.toStdString();
    EXPECT_EQ(after, 2);
    EXPECT_EQ(selectedCategory(), kDefaultCategories[1]);
    EXPECT_EQ(db.column("select count(*) from acctinfo where acctname='example.com'"),
              QStringList({"2"}));
}

TEST_F(AcctTransferPageTest, AnOtherFileWaitsForItsColumnsAndAGbkFileIsOfferedAsGbk) {
    // A GBK file whose headers the importer does not map, so OK stays disabled until the name and
    // user columns are chosen by hand.
    const QString gbkFile = db.path() + ".gbk.csv";
    {
        QFile f(gbkFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QStringEncoder gbk("GBK");
        f.write(gbk(QStringLiteral("站点,登录名,口令\n旧论坛,王五,pw\n")));
    }
    bool enabledBefore = true;
    whenPreviewShows([&](TImportAcctForm* form) {
        enabledBefore = okButton(form)->isEnabled();
        auto* name = form->findChild<QComboBox*>("cbName");
        auto* user = form->findChild<QComboBox*>("cbUser");
        name->setFocus();
        // From each box's starting entry, one Down picks column 1, 站点, for the name and two Downs
        // pick column 2, 登录名, for the user.
        QTest::keyClick(name, Qt::Key_Down);  // "第 1 列：站点"
        user->setFocus();
        QTest::keyClick(user, Qt::Key_Down);
        QTest::keyClick(user, Qt::Key_Down);
        EXPECT_EQ(table(form)->item(0, 3)->text(), "旧论坛");
        QTest::mouseClick(okButton(form), Qt::LeftButton);
    });
    page->importFile(gbkFile);
    // The one prompt, mentioning GBK, is the encoding question; the stored 旧论坛/王五 shows the file
    // was decoded as GBK.
    EXPECT_FALSE(enabledBefore);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.shown()[0].text.contains("GBK")) << prompts.shown()[0].text.toStdString();
    EXPECT_EQ(db.column("select acctname || '/' || acctuser from acctinfo"),
              QStringList({"旧论坛/王五"}));
}

// A value the preview cuts shows whole in its tooltip, as the file has it: markup in it is text,
// never formatting or a picture fetched from a path.
TEST_F(AcctTransferPageTest, TooltipsShowTheFilesTextAsTyped) {
    // Far wider than its cell, so the preview cuts it and the tooltip must show it whole; "<i>"
    // checks that a leading tag stays text.
    const QString name = QStringLiteral("<i>") + QString(90, QChar('n'));
    const QString note =
        QStringLiteral("<b>粗</b> <img src=\"file:///etc/hostname\">\n<a href=\"x\">第二行</a>");
    const QString file = db.path() + ".markup.csv";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both values are quoted CSV fields; the note's double quotes are doubled so its tag
        // attributes survive parsing.
        f.write(QStringLiteral("name,url,username,password,note\n\"%1\",,u,p,\"%2\"\n")
                    .arg(name, QString(note).replace('"', QStringLiteral("\"\"")))
                    .toUtf8());
    }
    QStringList shown;
    whenPreviewShows([&](TImportAcctForm* form) {
        QTableWidget* t = table(form);
        for (const int column : {3, 7}) {
            // The tooltip as the table shows it on hovering the cell.
            const QRect cell = t->visualRect(t->model()->index(0, column));
            QHelpEvent hover(QEvent::ToolTip, cell.center(),
                             t->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(t->viewport(), &hover);
            // An empty string when no tooltip appeared, so a missing tooltip fails the comparison.
            const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
            QToolTip::hideText();
            // What its label renders: markup only when the text looks like markup.
            QTextDocument rendered;
            // Same test a label applies to plain-or-rich text: were the tooltip raw markup,
            // rendering would drop the tags and the img, and the text would differ from the
            // file's.
            if (Qt::mightBeRichText(tip))
                rendered.setHtml(tip);
            else
                rendered.setPlainText(tip);
            shown << rendered.toPlainText();
        }
        form->reject();
    });
    page->importFile(file);
    EXPECT_EQ(shown, QStringList({name, note}));
}

TEST_F(AcctTransferPageTest, AFileThatIsNoCsvIsRefusedWithItsLine) {
    const QString bad = db.path() + ".bad.csv";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name,url,username,password\na,b,c,d\n\"open,b,c,d\n");
    }
    page->importFile(bad);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, "警告");
    EXPECT_TRUE(prompts.shown()[0].text.contains("第 3 行"))
        << prompts.shown()[0].text.toStdString();
    EXPECT_EQ(db.column("select count(*) from acctinfo"), QStringList({"0"}));
}

TEST_F(AcctTransferPageTest, LockingWhileThePreviewIsOpenClosesItAndImportsNothing) {
    bool closed = false;
    whenPreviewShows([&](TImportAcctForm* form) {
        // What the main window's lock does to the data module and the page.
        DM->Logout();
        page->ClearPage();
        // Read while still inside the callback: the lock must have hidden the preview
        // synchronously.
        closed = !form->isVisible();
    });
    page->importFile(sample("chrome.csv"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(db.column("select count(*) from acctinfo"), QStringList({"0"}));
}

TEST_F(AcctTransferPageTest, ExportWarnsFirstAndWritesAPrivateFile) {
    store({{kDefaultCategories[0], "网易", "zhang", "pw", "", ""},
           {kDefaultCategories[1], "手机", "li", "pw", "", ""}});
    const QString file = db.path() + ".out.csv";
    prompts.queueAnswer(QMessageBox::No);
    // The button is reached with Tab like any other and pressed with Space; "No" writes nothing.
    EXPECT_EQ(button("btnExport")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_TRUE(button("btnExport")->focusPolicy() & Qt::TabFocus);
    button("btnExport")->setFocus();
    QTest::keyClick(button("btnExport"), Qt::Key_Space);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.shown()[0].text.contains("没有加密"))
        << prompts.shown()[0].text.toStdString();
    // No is the default button, so Enter alone never writes an unencrypted file.
    EXPECT_EQ(prompts.shown()[0].defaultButton, QMessageBox::No);

    // Called directly with a path supplier in place of a file dialog; 1 is the one account of the
    // first category.
    EXPECT_EQ(ExportAccounts(page.get(), kDefaultCategories[0], [&] { return file; }), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // Only the owner may read or write the file: exactly 0600 of the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in.readAll().contains("\"Root/邮件论坛\",\"网易\",\"zhang\",\"pw\""));
}

}  // namespace
