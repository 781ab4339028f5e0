/*
 * Tests a table model that shows a dal::Query to Qt views. The fixture seeds two accounts, opens
 * them through a batch-optimistic query with labelled fields and a masking text function for the
 * password, wraps the query in the model, and attaches a fatal QAbstractItemModelTester. The tests
 * cover what the model exposes, how setData routes edits through the query or refuses them via
 * editRefused and lastError, consistency across query changes, and a real view edit reaching the
 * file after updateBatch.
 */
#include "dal/querymodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "dal/dberror.h"
#include "support/dalfixture.h"

namespace {

using dal::LockType;

class QueryModelTest : public daltest::DalTest {
protected:
    void SetUp() override {
        DalTest::SetUp();
        addAccount(QStringLiteral("a"), QStringLiteral("secret"));
        // Account "b" has an empty password, so getText shows it as empty while "secret" shows as
        // "***".
        addAccount(QStringLiteral("b"), QStringLiteral(""));
        query = std::make_unique<dal::Query>(&conn);
        // Posted rows stay in the query until updateBatch, which the tests call before reading the
        // file through RawDb.
        query->setLockType(LockType::BatchOptimistic);
        dal::FieldDef user;
        user.name = QStringLiteral("acctuser");
        user.label = QStringLiteral("用户");
        query->defineField(user);
        dal::FieldDef pwd;
        pwd.name = QStringLiteral("acctpwd");
        pwd.label = QStringLiteral("密码");
        pwd.getText = [](const QVariant& v) {
            return v.toString().isEmpty() ? QString() : QStringLiteral("***");
        };
        query->defineField(pwd);
        query->setSql(
            QStringLiteral("select id, acctuser, acctpwd, note from acctinfo order by id"));
        query->open();
        model = std::make_unique<dal::QueryModel>(query.get());
        // Fatal mode aborts the test at the first notification that disagrees with what the model
        // reports.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Members are destroyed in reverse order: tester, then model, then query, so nothing outlives
    // what it watches.
    std::unique_ptr<dal::Query> query;
    std::unique_ptr<dal::QueryModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(QueryModelTest, ShowsDisplayTextOnlyAndNothingElse) {
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("用户"));
    // "note" has no FieldDef, so its header falls back to the column name.
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("note"));
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    // The lookup ignores case: "ACCTPWD" finds column 2.
    EXPECT_EQ(model->fieldColumn(QStringLiteral("ACCTPWD")), 2);

    const QModelIndex pwd = model->index(0, 2);
    EXPECT_EQ(model->data(pwd, Qt::DisplayRole).toString(), QStringLiteral("***"));
    // EditRole also gives the masked text, so an editor starts from "***", not the stored value.
    EXPECT_EQ(model->data(pwd, Qt::EditRole).toString(), QStringLiteral("***"));
    // Every role besides display and edit, even UserRole, yields nothing for the cell.
    for (int role :
         {int(Qt::ToolTipRole), int(Qt::AccessibleTextRole), int(Qt::AccessibleDescriptionRole),
          int(Qt::WhatsThisRole), int(Qt::StatusTipRole), int(Qt::UserRole)}) {
        SCOPED_TRACE(role);
        EXPECT_FALSE(model->data(pwd, role).isValid());
    }
    // Column 0 is the id key and is read-only, while acctuser is editable.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(QueryModelTest, EditsGoThroughTheQuery) {
    QSignalSpy refused(model.get(), &dal::QueryModel::editRefused);

    // Writing back the mask changes nothing: the stored password stays.
    EXPECT_TRUE(model->setData(model->index(0, 2), QStringLiteral("***")));
    // Writing back the same displayed text starts no edit.
    EXPECT_EQ(query->state(), dal::DataSetState::Browse);
    EXPECT_EQ(query->value(0, 2).toString(), QStringLiteral("secret"));

    query->setCurrentRow(0);
    EXPECT_TRUE(model->setData(model->index(1, 1), QStringLiteral("bb")));
    // setData on row 1 moves the current row there before editing it.
    EXPECT_EQ(query->currentRow(), 1);
    EXPECT_EQ(query->state(), dal::DataSetState::Edit);
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("bb"));

    // Too long: refused with the reason, nothing changed.
    EXPECT_FALSE(model->setData(model->index(1, 1), QString(51, u'x')));
    // 51 characters is one over the 50 allowed for acctuser, so the refusal names the field's
    // label.
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.first().first().toString(), QStringLiteral("“用户”最多只能输入 50 个字符"));
    EXPECT_EQ(model->lastError(), refused.first().first().toString());
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("bb"));
    // The refused edit on the key column also emits editRefused, bringing the count to 2.
    EXPECT_FALSE(model->setData(model->index(1, 0), QStringLiteral("7")));  // read-only key
    EXPECT_EQ(refused.count(), 2);

    // Editing another row posts the first one.
    EXPECT_TRUE(model->setData(model->index(0, 3), QStringLiteral("note")));
    // A successful setData clears the previous refusal text.
    EXPECT_TRUE(model->lastError().isEmpty());
    EXPECT_EQ(query->currentRow(), 0);
    EXPECT_EQ(query->value(1, 1).toString(), QStringLiteral("bb"));
    // post ends row 0's edit, and updateBatch writes both rows. ifnull turns row 1's null note
    // into an empty string.
    query->post();
    query->updateBatch();
    daltest::RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select acctuser || ':' || ifnull(note,'') from acctinfo "
                                        "order by id")),
              (QVariantList{QStringLiteral("a:note"), QStringLiteral("bb:")}));
}

// The tester checks every notification against what the model reports; run the query through
// every kind of change while it watches.
TEST_F(QueryModelTest, StaysConsistentThroughEveryKindOfChange) {
    QSignalSpy current(model.get(), &dal::QueryModel::currentRowChanged);
    query->append();
    EXPECT_EQ(model->rowCount(), 3);
    query->setValue(QStringLiteral("acctuser"), QStringLiteral("c"));
    query->post();
    query->append();
    query->cancel();
    EXPECT_EQ(model->rowCount(), 3);
    query->append();
    // Rows go 2, then 3 after the first append and post. The cancelled append and the untouched
    // one each leave 3.
    query->first();  // an untouched new row disappears on leaving it
    EXPECT_EQ(model->rowCount(), 3);
    // The current row is the first, "a", so removing it leaves "b" and "c".
    query->remove();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_GT(current.count(), 0);

    // Notifications are held back during the loop. Afterwards the model shows 2 plus 5 rows, that
    // is 7.
    query->disableControls();
    for (int i = 0; i < 5; ++i) {
        query->append();
        // Odd i give "1" and "3", even i give an empty user, so three of the five rows are blank.
        query->setValue(QStringLiteral("acctuser"), i % 2 ? QString::number(i) : QString());
        query->post();
    }
    query->enableControls();
    EXPECT_EQ(model->rowCount(), 7);

    query->setFilter(QStringLiteral("acctuser<>''"));
    query->setFiltered(true);
    // Rows with a non-empty user are "b", "c", "1" and "3", which is 4.
    EXPECT_EQ(model->rowCount(), 4);
    query->updateBatch();
    query->setFiltered(false);
    EXPECT_EQ(model->rowCount(), 7);

    query->close();
    EXPECT_EQ(model->rowCount(), 0);
    query->setSql(QStringLiteral("select acctuser from acctinfo"));
    query->open();
    EXPECT_EQ(model->columnCount(), 1);
    // Four rows come back from the file after the filtered updateBatch, while the query held seven
    // before closing.
    EXPECT_EQ(model->rowCount(), 4);
    query.reset();
    // Once the query is destroyed, the model reports no rows.
    EXPECT_EQ(model->rowCount(), 0);
}

// Typing into a real view: the edit lands in the query and reaches the file when the row is
// left and the batch written.
TEST_F(QueryModelTest, TypingIntoAViewEditsTheRow) {
    QTableView view;
    view.setModel(model.get());
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QModelIndex cell = model->index(1, 1);
    view.setCurrentIndex(cell);
    view.edit(cell);
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting all makes the typed text replace "b" instead of appending to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the editor's text from its event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return query->state() == dal::DataSetState::Edit; }));
    EXPECT_EQ(query->value(1, 1).toString(), QStringLiteral("typed"));
    // Leaving row 1 posts its edit so that updateBatch can write "typed" to the file.
    query->first();
    query->updateBatch();
    daltest::RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select acctuser from acctinfo order by id")),
              (QVariantList{QStringLiteral("a"), QStringLiteral("typed")}));
}

}  // namespace
