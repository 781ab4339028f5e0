#include "dal/textfilter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "dalfixture.h"

namespace {

using dal::LockType;
using dal::TextFilter;

TEST(TextFilterWords, EveryWordMustOccurInSomeFieldIgnoringCase) {
    const QStringList fields = {QStringLiteral("Mail.Example.COM"), QStringLiteral("张三"),
                                QStringLiteral("")};
    QVector<QStringView> texts;
    for (const QString& f : fields) texts.append(f);
    struct Case {
        const char* search;
        bool matches;
    } cases[] = {
        {"", true},                  // no word: everything
        {"   ", true},               // blanks are no word either
        {"example", true},           // anywhere inside, other case
        {"MAIL COM", true},          // several words, each somewhere
        {"mail 张", true},           // words may come from different fields
        {"mail\u3000张三", true},    // a full-width space separates words too
        {"mail 李", false},          // one missing word is enough to fail
        {"example.com.cn", false},   // a word is matched whole, not as parts
        {"mail.example.com", true},  // punctuation is part of the word
        {"%", false},                // no wildcard meaning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(
            TextFilter::matchesAll(TextFilter::splitWords(QString::fromUtf8(c.search)), texts),
            c.matches);
    }
}

class TextFilterQuery : public daltest::DalTest {
protected:
    void SetUp() override {
        DalTest::SetUp();
        // name, user, password, url, note
        const char* rows[][5] = {
            {"Gmail", "alice", "secret1", "https://mail.google.com", "work"},
            {"Bank", "bob", "gmail", "https://bank.example", "savings"},
            {"Forum", "carol", "x", "", "talks about GMAIL"},
            {"", "", "", "", ""},
        };
        int recno = 0;
        for (const auto& r : rows)
            conn.execute(QStringLiteral("insert into acctinfo(userid,acctname,acctuser,acctpwd,"
                                        "accturl,note,recno) values('U1',?,?,?,?,?,?)"),
                         {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                          QString::fromUtf8(r[3]), QString::fromUtf8(r[4]), ++recno});
        q = openAccounts(LockType::BatchOptimistic);
        filter.setFields({QStringLiteral("acctname"), QStringLiteral("acctuser"),
                          QStringLiteral("accturl"), QStringLiteral("note")});
    }
    QStringList shownNames() const {
        QStringList names;
        for (int row = 0; row < q->recordCount(); ++row)
            names << q->value(row, q->fieldIndex(QStringLiteral("acctname"))).toString();
        return names;
    }
    void search(const QString& text) {
        filter.setText(text);
        filter.apply(*q);
    }

    std::unique_ptr<dal::Query> q;
    TextFilter filter;
};

TEST_F(TextFilterQuery, ShowsTheMatchingRowsButNeverLooksAtThePassword) {
    search(QStringLiteral("gmail"));
    // "Bank" has the word only as its password.
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Gmail"), QStringLiteral("Forum")}));
    EXPECT_EQ(q->currentRow(), 0);
    search(QStringLiteral("https bank"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Bank")});
    search(QStringLiteral("nothing"));
    EXPECT_EQ(q->recordCount(), 0);
    EXPECT_EQ(q->currentRow(), -1);
    search(QString());
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_FALSE(q->hasRowPredicate());
}

TEST_F(TextFilterQuery, RowsTypedWhileSearchingStayShownUntilTheNextSearch) {
    search(QStringLiteral("gmail"));
    q->append();
    q->setValue(QStringLiteral("acctname"), QStringLiteral("Other"));
    q->post();
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Gmail"), QStringLiteral("Forum"),
                                         QStringLiteral("Other")}));
    // Editing a shown row so that it no longer matches does not hide it under the user's hands.
    q->setCurrentRow(0);
    q->setValue(QStringLiteral("acctname"), QStringLiteral("Mailbox"));
    q->setValue(QStringLiteral("accturl"), QString());
    q->post();
    EXPECT_EQ(q->recordCount(), 3);
    // The next search tests every row again, the typed one too.
    search(QStringLiteral("gmail"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Forum")});
    search(QStringLiteral("other"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Other")});
}

TEST_F(TextFilterQuery, SuspendingShowsTheWholeListAndResumingTheSameRowsAgain) {
    search(QStringLiteral("gmail"));
    q->append();
    q->setValue(QStringLiteral("acctname"), QStringLiteral("Typed"));
    q->post();
    QSignalSpy resets(q.get(), &dal::Query::dataReset);
    q->setRowPredicateSuspended(true);
    EXPECT_EQ(q->recordCount(), 5);
    // The field filter still applies while the search is suspended.
    q->setFilter(QStringLiteral("acctuser<>''"));
    q->setFiltered(true);
    EXPECT_EQ(q->recordCount(), 3);
    q->setFiltered(false);
    q->setRowPredicateSuspended(false);
    // The typed row comes back too: it was shown before, it is shown after.
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Gmail"), QStringLiteral("Forum"),
                                         QStringLiteral("Typed")}));
    EXPECT_EQ(resets.count(), 4);
}

TEST_F(TextFilterQuery, ReopeningRunsTheSearchOverTheNewRows) {
    search(QStringLiteral("bob"));
    q->close();
    q->open();
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Bank")});
}

}  // namespace
