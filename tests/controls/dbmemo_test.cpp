// The data-bound memo: shows one field of the current row and writes typing back into it.
#include "controls/dbmemo.h"

#include <gtest/gtest.h>

#include <QTest>

#include "dal/querymodel.h"
#include "support/acctfixture.h"
#include "support/prompts.h"

using testing_support::AcctDb;
using testing_support::PromptRecorder;

namespace {

class DBMemoTest : public ::testing::Test {
protected:
    // Row 0 gets a two-line note and row 1 gets none; the memo is bound to the note field through
    // a model over the opened query, so it starts on row 0.
    void SetUp() override {
        db.addAccount("t", "name0", "user0", "", "", "line one\nline two");
        db.addAccount("t", "name1", "user1");
        query = db.openAccounts();
        model = std::make_unique<dal::QueryModel>(query.get());
        memo.setDataField("note");
        memo.setDataSource(model.get());
        memo.show();
    }

    AcctDb db;
    std::unique_ptr<dal::Query> query;
    std::unique_ptr<dal::QueryModel> model;
    controls::DBMemo memo;
};

TEST_F(DBMemoTest, FollowsTheCurrentRowAndItsChanges) {
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("line one\nline two"));
    query->setCurrentRow(1);
    EXPECT_EQ(memo.toPlainText(), QString()) << "a NULL note shows empty";
    query->setValue("note", "set elsewhere");
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("set elsewhere"));
    // Cancel drops the unposted value set just above, so row 1 falls back to its NULL note and the
    // memo empties again.
    query->cancel();
    EXPECT_EQ(memo.toPlainText(), QString());
    query->close();
    EXPECT_TRUE(memo.isReadOnly()) << "nothing to edit without a row";
    // Reopening brings back the first row, which is why row 0's note reappears and the memo is
    // editable again.
    query->open();
    EXPECT_FALSE(memo.isReadOnly());
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("line one\nline two"));
}

TEST_F(DBMemoTest, TypingEditsTheRowAndOnlyTyping) {
    EXPECT_EQ(query->state(), dal::DataSetState::Browse);
    // Keys land at the end of the text; the first keystroke puts the query into Edit, and the
    // changed text is already in the row before any post.
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, "!");
    EXPECT_EQ(query->state(), dal::DataSetState::Edit);
    EXPECT_EQ(query->value("note").toString(), QStringLiteral("line one\nline two!"));
    query->post();
    EXPECT_EQ(db.stored(1, "note").toString(), QStringLiteral("line one\nline two!"));

    // Clearing an empty field and typing nothing leaves NULL in place.
    query->setCurrentRow(1);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_FALSE(query->isModified());
}

TEST_F(DBMemoTest, TextTheFieldRefusesIsReportedAndUndone) {
    PromptRecorder prompts;
    memo.setDataField("acctuser");  // at most 10 characters
    memo.moveCursor(QTextCursor::End);
    // "user0" plus five digits makes exactly ten characters, which the field still takes.
    QTest::keyClicks(&memo, "12345");
    EXPECT_EQ(query->value("acctuser").toString(), QStringLiteral("user012345"));
    // An eleventh character is refused: one prompt with the expected caption is shown, the memo's
    // text goes back to the accepted value and the field keeps it.
    QTest::keyClicks(&memo, "6");
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("user012345"));
    EXPECT_EQ(query->value("acctuser").toString(), QStringLiteral("user012345"));
}

}  // namespace
