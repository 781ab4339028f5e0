#pragma once

// The accounts page on a fresh, logged-in database, shown and entered as the main window does
// after the login.

#include <QPushButton>

#include "pages/acctinfopage.h"
#include "support/pagefixture.h"

namespace pagetest {

struct Account {
    QString type;
    QString name;
    QString user;
    QString pwd;
    QString url;
    QString note;
};

class AcctPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DM->Login(kAdmin, kAdminPwd, 1));
        page = std::make_unique<TAcctInfoPage>();
        showActive(page.get(), QSize(900, 700));
        page->EnterPage();
    }

    // Stores accounts of the logged-in user (or of another one) straight into the file, in
    // the given order, and re-enters the page so that they show.
    void store(const QList<Account>& accounts, const QString& userId = QString()) {
        dal::Connection& conn = db.otherCopy();
        int recno = 0;
        for (const Account& a : accounts)
            conn.execute(QStringLiteral("insert into acctinfo (userid, accttype, acctname, "
                                        "acctuser, acctpwd, accturl, note, recno) "
                                        "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {userId.isEmpty() ? DM->UserID : userId, a.type, a.name, a.user, a.pwd,
                          a.url, a.note, ++recno});
        page->EnterPage();
    }

    QListWidget* list() const { return page->findChild<QListWidget*>("listaccttype"); }
    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(name); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    QString selectedCategory() const {
        return list()->currentItem() ? list()->currentItem()->text() : QString();
    }

    testing_support::PromptRecorder prompts;
    Database db;
    std::unique_ptr<TAcctInfoPage> page;

    GridDriver g() const { return GridDriver(page->grid()); }
};

}  // namespace pagetest
