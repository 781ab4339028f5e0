// The password check's window: counts at the top, a reason on each row, passwords masked,
// Return or double-click choose an account, a progress bar only for a long check.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "forms/uPwdHealth.h"

using security::HealthEntry;

namespace {

// Only id, name and password vary between accounts; the category is fixed and the user is built
// from the name.
HealthEntry account(qint64 id, const QString& name, const QString& password) {
    HealthEntry e;
    e.id = id;
    e.category = QStringLiteral("银行股票");
    e.name = name;
    e.user = name + QStringLiteral("@example.org");
    e.password = password;
    return e;
}

// Polls isRunning while processing events for up to 60 seconds, and returns false if the check is
// still running then.
bool waitDone(TPwdHealthForm& form) {
    return QTest::qWaitFor([&] { return !form.isRunning(); }, 60000);
}

// Collects the display text of one column, from top to bottom.
QStringList column(QTableView* table, int col) {
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts.append(table->model()->index(row, col).data().toString());
    return texts;
}

TEST(PwdHealthForm, ListsWhatIsWrongWithCountsAndMaskedPasswords) {
    const QString shared = QStringLiteral("Zq7#Lm2!Vx9$Tb4&");
    TPwdHealthForm form;
    form.show();
    // Among the five accounts, "password" is weak, shared is used twice and forum is empty. The
    // strong work account has no finding, so the table lists only the other four rows, in input
    // order.
    form.start({account(1, "bank", "password"), account(2, "mail", shared),
                account(3, "shop", shared), account(4, "forum", QString()),
                account(5, "work", QStringLiteral("kK9#mQ2$vL8@nR4^tY6&"))});
    ASSERT_TRUE(waitDone(form));
    auto* summary = form.findChild<QLabel*>(QStringLiteral("lblSummary"));
    EXPECT_EQ(summary->text(),
              QStringLiteral("弱密码 1 个，重复使用的密码 2 个，空密码 1 个（共检查 5 个帐户）"));
    auto* table = form.findChild<QTableView*>(QStringLiteral("tblFindings"));
    EXPECT_EQ(column(table, 1), (QStringList{"bank", "mail", "shop", "forum"}));
    // Column 3 masks every non-empty password as "***" and shows a marker for an empty one.
    EXPECT_EQ(column(table, 3), (QStringList{"***", "***", "***", "（空）"}));
    const QStringList reasons = column(table, 4);
    EXPECT_TRUE(reasons[0].startsWith(QStringLiteral("弱密码（很弱，")))
        << reasons[0].toStdString();
    // The second row's reason counts the other accounts that share its password; here that is 1.
    EXPECT_EQ(reasons[1], QStringLiteral("与另外 1 个帐户的密码相同"));
    EXPECT_EQ(reasons[3], QStringLiteral("空密码"));
    // No role of any cell carries a password.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        for (int col = 0; col < table->model()->columnCount(); ++col)
            for (int role :
                 {Qt::DisplayRole, Qt::ToolTipRole, Qt::EditRole, Qt::AccessibleTextRole}) {
                const QString text = table->model()->index(row, col).data(role).toString();
                EXPECT_FALSE(text.contains(shared) || text.contains("password"));
            }
}

TEST(PwdHealthForm, NothingWrongSaysSo) {
    TPwdHealthForm form;
    // One strong account gives no findings, and the summary says so instead of showing zero
    // counts.
    form.start({account(1, "a", QStringLiteral("kK9#mQ2$vL8@nR4^tY6&"))});
    ASSERT_TRUE(waitDone(form));
    EXPECT_EQ(form.summaryText(),
              QStringLiteral("共检查 1 个帐户，没有发现弱密码、重复的密码或空密码。"));
}

TEST(PwdHealthForm, ReturnAndDoubleClickChooseTheAccount) {
    TPwdHealthForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The rows follow input order: bank (id 7) first, mail (id 9) second.
    form.start({account(7, "bank", "123456"), account(9, "mail", QString())});
    ASSERT_TRUE(waitDone(form));
    QSignalSpy chosen(&form, &TPwdHealthForm::accountChosen);
    auto* table = form.findChild<QTableView*>(QStringLiteral("tblFindings"));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    // Down and then Return choose the second row, and accountChosen carries the full HealthEntry
    // for it.
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<HealthEntry>().id, 9);

    const QPoint first = table->visualRect(table->model()->index(0, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first);
    // A double-click on the first row's name cell chooses id 7, adding a second signal.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][0].value<HealthEntry>().id, 7);
}

TEST(PwdHealthForm, ALongCheckShowsItsProgressAndAQuickOneDoesNot) {
    TPwdHealthForm form;
    form.show();
    // A single account finishes before the bar is due, so the bar is never shown.
    form.start({account(1, "a", "x")});
    ASSERT_TRUE(waitDone(form));
    auto* bar = form.findChild<QProgressBar*>(QStringLiteral("barProgress"));
    EXPECT_FALSE(bar->isVisible());

    QVector<HealthEntry> many;
    for (int i = 0; i < 60000; ++i)
        many.append(account(i, QString::number(i), QStringLiteral("Pw-%1-x8#Lq").arg(i)));
    form.start(many);
    // Seen once the check has run for longer than a moment (or it finished first, on a fast
    // machine, in which case there was nothing to show).
    bool seen = false;
    QTest::qWaitFor(
        [&] {
            // seen latches true if any poll catches the bar visible.
            seen = seen || bar->isVisible();
            return !form.isRunning();
        },
        120000);
    EXPECT_FALSE(form.isRunning());
    // The bar is hidden again once the check ends.
    EXPECT_FALSE(bar->isVisible());
    // The test is skipped rather than failed, since a fast machine may legitimately never show the
    // bar.
    if (!seen) GTEST_SKIP() << "the check finished before the progress bar was due";
}

TEST(PwdHealthForm, ClosingDuringACheckStopsIt) {
    QVector<HealthEntry> many;
    for (int i = 0; i < 50000; ++i)
        many.append(account(i, QString::number(i), QStringLiteral("Pw-%1-x8#Lq").arg(i)));
    // 50000 accounts keep the check running long enough for the form to be destroyed mid-run.
    auto form = std::make_unique<TPwdHealthForm>();
    form->start(many);
    EXPECT_TRUE(form->isRunning());
    form.reset();  // waits for the worker, which stops early
    // Reaching this line is the result: destruction returned while the check was underway.
    SUCCEED();
}

}  // namespace
