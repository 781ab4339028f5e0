#include "dal/textfilter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/dalfixture.h"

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

// A word matches a text exactly when Qt's case-insensitive search finds it, also where a
// character outside ASCII folds to an ASCII letter (the Kelvin sign to k, the long s to s).
TEST(TextFilterWords, MatchesAsQtIgnoresCase) {
    const struct Case {
        const char16_t* text;
        const char16_t* word;
    } cases[] = {
        {u"Mail.Example.COM", u"example"},
        {u"Mail.Example.COM", u"EXAMPLE.c"},
        {u"Mail.Example.COM", u"examplex"},
        {u"ab", u"abc"},
        {u"x\u212A", u"xk"},          // Kelvin sign at the end, inside the only window
        {u"\u212Aelvin", u"KELVIN"},  // ...and at the start
        {u"cla\u017Fs", u"CLASS"},    // long s
        {u"mail 银行", u"MAIL"},      // a match before the first character outside ASCII
        {u"银行 mail", u"mail"},      // ...and after it
        {u"银行 mail", u"bank"},
        {u"银行", u"银"},
        {u"ÄRGER", u"ärger"},
        {u"straße", u"STRASSE"},  // simple folding: ß is not ss
        {u"\U0001D400 a", u"A"},  // a character outside the basic plane
        {u"aaab", u"aab"},        // a partial match that restarts
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString word = QString::fromUtf16(c.word);
        SCOPED_TRACE(text.toStdString() + " / " + word.toStdString());
        EXPECT_EQ(TextFilter::matchesAll({word}, {text}), text.contains(word, Qt::CaseInsensitive));
    }
    // The cases above have both answers.
    EXPECT_TRUE(TextFilter::matchesAll({QStringLiteral("xk")}, {QString::fromUtf16(u"x\u212A")}));
    EXPECT_FALSE(TextFilter::matchesAll({QStringLiteral("bank")}, {QStringLiteral("银行 mail")}));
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
