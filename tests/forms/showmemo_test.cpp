// The memo viewer: a modal window on one field of the current row, posting before and after.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/dbmemo.h"
#include "dal/querymodel.h"
#include "forms/uShowMemo.h"
#include "support/acctfixture.h"

using testing_support::AcctDb;

namespace {

// Only a visible form counts: topLevelWidgets also lists hidden widgets, and a closed form must
// stop matching.
TShowMemoForm* openMemoForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TShowMemoForm*>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

// Runs `during` on the memo window once it is up, then closes it as the user would.
void whenShown(std::function<void(TShowMemoForm&)> during) {
    // A zero-delay shot fires in the first event loop reached, the modal one inside ShowMemo, so
    // the form is up by then; `during` is copied because whenShown returns first.
    QTimer::singleShot(0, [during] {
        TShowMemoForm* form = openMemoForm();
        if (!form) {
            ADD_FAILURE() << "no memo window is open";
            return;
        }
        during(*form);
        // Closing ends the modal loop and lets ShowMemo return.
        form->close();
    });
    // Never leave the suite waiting on a window a failed step did not close.
    QTimer::singleShot(10000, [] {
        if (TShowMemoForm* form = openMemoForm()) form->close();
    });
}

class ShowMemoTest : public ::testing::Test {
protected:
    // Row 1 is made current, so ShowMemo works on the second account; beforePost counts every post
    // for the second test.
    void SetUp() override {
        db.addAccount("邮件论坛", "name0", "user0", "pwd", "http://a/", "first note");
        db.addAccount("邮件论坛", "name1", "user1", "pwd", "http://b/", "second note");
        query = db.openAccounts();
        query->beforePost = [this](dal::Query&) { ++posts; };
        model = std::make_unique<dal::QueryModel>(query.get());
        query->setCurrentRow(1);
    }

    AcctDb db;
    std::unique_ptr<dal::Query> query;
    std::unique_ptr<dal::QueryModel> model;
    int posts = 0;
};

TEST_F(ShowMemoTest, OpensModallyAsDesignedOnTheCurrentRowsField) {
    bool ran = false;
    whenShown([&](TShowMemoForm& form) {
        ran = true;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("显示备注"));
        EXPECT_EQ(form.pos(), QPoint(312, 194));
        EXPECT_EQ(form.size(), QSize(854, 463));
        EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(QApplication::activeModalWidget(), &form);
        EXPECT_EQ(form.RzDBMemo1->geometry(), form.rect()) << "the memo fills the window";
        EXPECT_EQ(form.RzDBMemo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(form.RzDBMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(form.RzDBMemo1->toPlainText(), QStringLiteral("second note"));
        EXPECT_FALSE(form.RzDBMemo1->isReadOnly());
    });
    // ShowMemo blocks until the window closes, so `ran` shows the callback found the form while it
    // was modal.
    TShowMemoForm::ShowMemo(model.get(), QStringLiteral("note"));
    EXPECT_TRUE(ran);
    EXPECT_EQ(openMemoForm(), nullptr);
    // No events are processed after ShowMemo returns, so the form must already be deleted, not
    // just hidden.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TShowMemoForm*>(widget), nullptr) << "the window is destroyed";
}

TEST_F(ShowMemoTest, PostsAPendingEditBeforeOpeningAndTypingAfterClosing) {
    struct Case {
        bool pendingEdit;
        const char* typed;
        int postsWhileOpen;
        int postsAfter;
        const char* note;
    };
    // pendingEdit leaves an unposted change that ShowMemo posts before showing; typed text is
    // posted on close. So {true, " more"} gives 1 post while open and 2 after, and {false, ""}
    // gives none at all.
    const Case cases[] = {
        {false, "", 0, 0, "second note"},
        {true, "", 1, 1, "second note"},
        {false, " more", 0, 1, "second note more"},
        {true, " more", 1, 2, "second note more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pendingEdit << " '" << c.typed << "'");
        posts = 0;
        // The name follows the typed text, so the two pending-edit cases write different names and
        // neither passes on the other's leftover.
        const QString name = QStringLiteral("renamed%1").arg(c.typed);
        if (c.pendingEdit) query->setValue("acctname", name);
        whenShown([&](TShowMemoForm& form) {
            EXPECT_EQ(posts, c.postsWhileOpen);
            EXPECT_EQ(query->state(), dal::DataSetState::Browse);
            if (c.pendingEdit) EXPECT_EQ(db.stored(2, "acctname").toString(), name);
            // Moving to the end makes the keystrokes append, giving "second note more" instead of
            // text inserted at the start.
            form.RzDBMemo1->moveCursor(QTextCursor::End);
            QTest::keyClicks(form.RzDBMemo1, QString::fromUtf8(c.typed));
        });
        TShowMemoForm::ShowMemo(model.get(), QStringLiteral("note"));
        EXPECT_EQ(posts, c.postsAfter);
        EXPECT_EQ(query->state(), dal::DataSetState::Browse);
        EXPECT_EQ(db.stored(2, "note").toString(), QString::fromUtf8(c.note));
        // Restores the note for the next case; posts is reset at the top of the loop, so this post
        // is not counted.
        query->setValue("note", "second note");
        query->post();
    }
}

}  // namespace
