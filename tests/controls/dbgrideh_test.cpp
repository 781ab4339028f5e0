// The data-bound grid driven with real key and mouse events over an encrypted account table.
#include "controls/dbgrideh.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "controls/gridfinddialog.h"
#include "controls/indicatorheader.h"
#include "dal/dberror.h"
#include "dal/querymodel.h"
#include "support/acctfixture.h"
#include "support/prompts.h"
#include "support/tooltips.h"

using controls::DBGridEh;
using testing_support::AcctDb;
using testing_support::PromptRecorder;

namespace {

// The fields the grid shows, in the visual order its columns are expected to have; the query's
// other fields stay hidden.
const QStringList kColumns = {"accttype", "acctname", "acctuser", "acctpwd", "accturl", "note"};

// Each test gets five accounts whose values carry the row index, so grid row r shows namer, userr
// and so on. The grid sits below a line edit in one active window, so focus can be moved off the
// grid.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i)
            db.addAccount(QStringLiteral("邮件论坛"), QStringLiteral("name%1").arg(i),
                          QStringLiteral("user%1").arg(i), QStringLiteral("secret%1").arg(i),
                          QStringLiteral("http://host%1/").arg(i),
                          QStringLiteral("note %1").arg(i));
        // Tests that need batch behaviour call openGrid again with another lock type.
        openGrid(dal::LockType::Optimistic);
    }

    // The grid is released before the model it shows, and the model before the query it wraps, so
    // none of them is left pointing at a deleted object while the new set is built.
    void openGrid(dal::LockType lock) {
        grid.reset();
        model.reset();
        query = db.openAccounts(lock);
        model = std::make_unique<dal::QueryModel>(query.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(other);
        // The grid is both a child of the window and owned by its unique_ptr. It is always reset
        // before its window is replaced, so deleting it removes it from the parent and the window
        // never deletes it a second time.
        grid.reset(new DBGridEh(window.get()));
        grid->setObjectName(QStringLiteral("grid"));
        layout->addWidget(grid.get());
        grid->setColumns(kColumns);
        grid->setDataSource(model.get());
        window->resize(900, 420);
        window->show();
        window->activateWindow();
        // Key and focus tests need this window to be active; the test stops here if it never
        // becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
    }

    // Columns are found by field name because the model's column order follows the query's fields,
    // not kColumns.
    QModelIndex cell(int row, const QString& field) const {
        return model->index(row, model->fieldColumn(field));
    }
    QPoint center(int row, const QString& field) const {
        return grid->visualRect(cell(row, field)).center();
    }
    void click(int row, const QString& field, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, center(row, field));
    }
    QWidget* editor() const { return grid->indexWidget(grid->currentIndex()); }
    // Typing on a cell opens its editor with the first key; the rest goes to the editor.
    // After Tab the next cell's editor is already open.
    void type(const QString& text) {
        // Only the first character goes through toLatin1, so it must be a Latin-1 key. An editor
        // that is already open, as after Tab, receives the whole text.
        QString rest = text;
        if (!editor()) {
            QTest::keyClick(grid.get(), text.at(0).toLatin1());
            rest = text.mid(1);
        }
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), rest);
    }
    QString shown(int row, const QString& field) const {
        return cell(row, field).data().toString();
    }
    // The row whose indicator section shows the marker, read from the painted pixels: dark
    // pixels at the left end of a section, where no number reaches. -1 when no section shows
    // it, -2 when several do.
    int markedRow() const {
        // Each row's section is probed along its vertical middle at x 2 to 9, and any pixel with
        // lightness below 90 counts as the marker. Rows outside the grabbed image are skipped, and
        // a second marked row returns -2 at once.
        QHeaderView* indicator = grid->verticalHeader();
        const QImage image = indicator->viewport()->grab().toImage();
        int found = -1;
        for (int row = 0; row < model->rowCount(); ++row) {
            const int middle =
                indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
            if (middle < 0 || middle >= image.height()) continue;
            for (int x = 2; x < 10; ++x) {
                if (image.pixelColor(x, middle).lightness() >= 90) continue;
                if (found >= 0) return -2;
                found = row;
                break;
            }
        }
        return found;
    }
    // Rows with a highlighted (selected) cell.
    QSet<int> highlightedRows() const {
        QSet<int> rows;
        for (const QModelIndex& index : grid->selectionModel()->selectedIndexes())
            rows.insert(index.row());
        return rows;
    }
    // The marker, the highlight and the query's current row are the one row the grid shows.
    void expectOneRow(int row, const char* step) const {
        // Labels any failure with the step name, since the same four checks run after many
        // different actions.
        SCOPED_TRACE(step);
        EXPECT_EQ(query->currentRow(), row);
        EXPECT_EQ(grid->currentIndex().row(), row);
        EXPECT_EQ(markedRow(), row);
        EXPECT_EQ(highlightedRows(), QSet<int>{row});
    }

    AcctDb db;
    std::unique_ptr<dal::Query> query;
    std::unique_ptr<dal::QueryModel> model;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DBGridEh> grid;
    QLineEdit* other = nullptr;
};

TEST_F(GridTest, ShowsOnlyItsColumnsInOrderWithTitlesFromTheFields) {
    EXPECT_EQ(grid->visibleFields(), kColumns);
    const QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = query->field(c).name;
        const int position = kColumns.indexOf(field);
        // A column is hidden exactly when its field is absent from kColumns, and a shown column
        // sits at its kColumns index in the header's visual order.
        EXPECT_EQ(grid->isColumnHidden(c), position < 0) << field.toStdString();
        if (position >= 0) EXPECT_EQ(header->visualIndex(c), position) << field.toStdString();
    }
    EXPECT_EQ(model->headerData(model->fieldColumn("acctpwd"), Qt::Horizontal).toString(),
              QStringLiteral("密码"));
    // Widths in characters of the cell font: the note column is twice the others.
    EXPECT_EQ(grid->widthOfField("note") - 6, 2 * (grid->widthOfField("acctname") - 6));
    EXPECT_EQ(grid->horizontalHeader()->font().pixelSize(), 15);
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST_F(GridTest, EditedCellsArePostedWhenTheRowIsLeft) {
    click(1, "acctname");
    type("Mail");
    // Tab stays within the row, so the query remains in Edit and nothing is written yet. stored(2,
    // ...) holds grid row 1's name1, so stored rows are numbered from 1.
    QTest::keyClick(editor(), Qt::Key_Tab);  // to the user cell, still on row 1
    ASSERT_EQ(grid->currentIndex(), cell(1, "acctuser"));
    type("bob");
    QTest::keyClick(editor(), Qt::Key_Backtab);
    EXPECT_EQ(grid->currentIndex(), cell(1, "acctname"));
    EXPECT_EQ(query->state(), dal::DataSetState::Edit);
    EXPECT_EQ(db.stored(2, "acctname").toString(), QStringLiteral("name1")) << "not yet posted";

    // Leaving the row posts it: the query goes back to Browse and both typed values reach stored
    // row 2.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(query->currentRow(), 2);
    EXPECT_EQ(query->state(), dal::DataSetState::Browse);
    EXPECT_EQ(db.stored(2, "acctname").toString(), QStringLiteral("Mail"));
    EXPECT_EQ(db.stored(2, "acctuser").toString(), QStringLiteral("bob"));

    // Clicking another row leaves it the same way.
    type("Zed");
    // Return ends the cell edit only; the row is written when the click moves the query to row 4.
    QTest::keyClick(editor(), Qt::Key_Return);
    click(4, "note");
    EXPECT_EQ(query->currentRow(), 4);
    EXPECT_EQ(db.stored(3, "acctname").toString(), QStringLiteral("Zed"));
}

TEST_F(GridTest, CurrentRowFollowsTheQueryBothWays) {
    // The link works both ways: setting the query's row moves the grid's current index and the
    // indicator's row, and a click moves the query.
    query->setCurrentRow(3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(static_cast<controls::IndicatorHeader*>(grid->verticalHeader())->currentRow(), 3);
    click(1, "acctuser");
    EXPECT_EQ(query->currentRow(), 1);
    EXPECT_EQ(static_cast<controls::IndicatorHeader*>(grid->verticalHeader())->currentRow(), 1);
    // Moved elsewhere while a cell is being edited: the text goes into the row it was typed
    // in, as if Return had been pressed, never into the row the query moved to.
    click(2, "acctname");
    type("zzz");
    // Moving the query while the editor is open commits the typed text to row 2, closes the editor
    // and leaves the query in Browse.
    query->setCurrentRow(3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(shown(2, "acctname"), QStringLiteral("zzz"));
    EXPECT_EQ(shown(3, "acctname"), QStringLiteral("name3"));
    EXPECT_EQ(query->state(), dal::DataSetState::Browse);
    // A reopened query keeps the grid's columns and puts the grid on its first row.
    query->close();
    query->open();
    EXPECT_EQ(grid->visibleFields(), kColumns);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(GridTest, MarkerHighlightAndQueryStayOnOneRowThroughDeletesMovesAndReloads) {
    // Both lock types run the same steps. Each pass adds five accounts and reopens the grid, so
    // the second pass starts from whatever the first pass left plus five.
    for (const dal::LockType lock : {dal::LockType::Optimistic, dal::LockType::BatchOptimistic}) {
        SCOPED_TRACE(lock == dal::LockType::Optimistic ? "written at once" : "batch");
        for (int i = 0; i < 5; ++i)
            db.addAccount(QStringLiteral("t"), QStringLiteral("more%1").arg(i),
                          QStringLiteral("u"));
        openGrid(lock);
        ASSERT_GE(model->rowCount(), 8);
        click(0, "acctname");
        expectOneRow(0, "click");
        // Deleting the first row (the page's "删除"): the next one becomes current everywhere,
        // and the next delete removes the row that is marked.
        query->remove();
        expectOneRow(0, "delete first");
        const QString second = shown(0, "acctname");
        query->remove();
        expectOneRow(0, "delete again");
        EXPECT_NE(shown(0, "acctname"), second);
        // Taken after the two deletes so that the Ctrl+End check uses the shrunken row count.
        const int last = model->rowCount() - 1;

        QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
        expectOneRow(last, "Ctrl+End");
        QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
        expectOneRow(0, "Ctrl+Home");
        QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ControlModifier);
        expectOneRow(1, "Ctrl+Down");
        QTest::keyClick(grid.get(), Qt::Key_Down);
        expectOneRow(2, "Down");

        // Deleting the last row moves up to the new last one.
        QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
        // Deleting the last row makes the row above it current, one below the old last index.
        query->remove();
        expectOneRow(last - 1, "delete last");
        click(2, "acctuser");
        query->remove();
        expectOneRow(2, "delete in the middle");

        // append adds a row at the end and makes it current. cancel drops it again, so afterwards
        // the last remaining row is current.
        query->append();
        expectOneRow(model->rowCount() - 1, "append");
        query->cancel();
        expectOneRow(model->rowCount() - 1, "cancel the new row");

        // The grid's own delete shortcut.
        {
            PromptRecorder prompts;
            click(1, "acctname");
            // Ctrl+Delete asks once through the recorder; afterwards row 1 must still be the
            // single row that the marker, the highlight and the query agree on.
            QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
            ASSERT_EQ(prompts.count(), 1);
            expectOneRow(1, "delete shortcut");
        }

        click(3, "note");
        query->close();
        query->open();
        expectOneRow(0, "reopen");
    }
}

TEST_F(GridTest, RefusedPostKeepsTheGridOnTheRowAndIsReported) {
    PromptRecorder prompts;
    // Throwing from beforePost makes every post fail with this message.
    query->beforePost = [](dal::Query&) { throw dal::DbError(QStringLiteral("不能保存")); };
    click(0, "acctname");
    type("X");
    QTest::keyClick(editor(), Qt::Key_Return);
    // Down tries to post row 0. The failure is shown as one error prompt, and the query stays on
    // row 0 in Edit.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("不能保存"));
    EXPECT_EQ(query->currentRow(), 0);
    EXPECT_EQ(query->state(), dal::DataSetState::Edit);
    // The grid's index is waited for, so it may return to row 0 only after queued events run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().row() == 0; }));
}

TEST_F(GridTest, EditorsRefuseTextBeyondTheFieldSize) {
    PromptRecorder prompts;
    // acctuser takes at most 10 characters, so the editor's length limit keeps the first 10 of the
    // 15 typed.
    click(0, "acctuser");  // varchar(10)
    type("abcdefghijklmno");
    auto* line = qobject_cast<QLineEdit*>(editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("abcdefghij"));
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(db.stored(1, "acctuser").toString(), QStringLiteral("abcdefghij"));
    EXPECT_EQ(prompts.count(), 0);

    // Pasted text does not pass the editor; the query refuses it and the user is told.
    QApplication::clipboard()->setText(QStringLiteral("0123456789ABC"));
    click(2, "acctuser");
    // Pasted text is written through the query without the editor's limit. The 13-character text
    // is refused with one error prompt, and the cell keeps user2.
    QTest::keySequence(grid.get(), QKeySequence::Paste);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(shown(2, "acctuser"), QStringLiteral("user2"));
}

TEST_F(GridTest, PickListOffersItsChoicesInAnEditableDropDown) {
    const QStringList names = {"邮件论坛", "电脑手机", "银行股票"};
    // With a pick list the column edits through an editable combo box offering these names, and
    // its line edit has a 50-character limit.
    grid->setPickList("accttype", names);
    click(2, "accttype");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(editor());
    ASSERT_NE(combo, nullptr);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i) offered.append(combo->itemText(i));
    EXPECT_EQ(offered, names);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), QStringLiteral("邮件论坛"));
    EXPECT_EQ(combo->lineEdit()->maxLength(), 50);
    // Opening the popup must not end the edit, so the combo is still the index widget afterwards.
    combo->showPopup();  // dropping the list down does not end the edit
    EXPECT_EQ(editor(), combo);
    combo->hidePopup();
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    // Up leaves grid row 2 and posts the third name; it shows up as stored row 3 because stored
    // rows count from 1.
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(db.stored(3, "accttype").toString(), QStringLiteral("银行股票"));

    // Other columns keep a plain editor.
    click(0, "acctname");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_NE(qobject_cast<QLineEdit*>(editor()), nullptr);
}

TEST_F(GridTest, PickListDropsDownWideEnoughForItsLongestChoice) {
    const QString longest = QStringLiteral("数据库服务器数据库服务器");
    grid->setPickList("accttype", {"邮件论坛", longest});
    // A 60-pixel column is much narrower than the longest name, so the list has to be wider than
    // the combo for that name to show unelided.
    grid->setColumnWidth(model->fieldColumn("accttype"), 60);
    click(1, "accttype");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(editor());
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The popup may become visible only after events run, hence the wait before measuring.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    // The whole name fits: nothing is elided in the drop-down of a narrow column.
    EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(longest));
    EXPECT_GT(list->width(), combo->width());
    combo->hidePopup();
}

TEST_F(GridTest, EllipsisButtonMakesItsRowCurrentAndCallsTheHandler) {
    // Adds an ellipsis button to the URL cells; editButtonRect gives the button's place inside a
    // cell rectangle.
    grid->setEditButton("accturl");
    QStringList fields;
    QList<int> rows;
    // The handler records the query's row when the signal fires, so the test sees whether the
    // clicked row was made current first.
    QObject::connect(grid.get(), &DBGridEh::editButtonClicked, [&](const QString& field) {
        fields.append(field);
        rows.append(query->currentRow());
    });
    const QRect rect = grid->visualRect(cell(3, "accturl"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      DBGridEh::editButtonRect(rect).center());
    EXPECT_EQ(fields, QStringList{"accturl"});
    EXPECT_EQ(rows, QList<int>{3});

    // The text part of the cell, and other columns, are plain cells.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(4, 4));
    click(1, "note");
    EXPECT_EQ(fields.size(), 1);

    // While the cell is being edited the button stays beside the editor and still works.
    click(2, "accturl");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    const QRect button = DBGridEh::editButtonRect(grid->visualRect(cell(2, "accturl")));
    // The editor is laid out beside the button, not over it, so a click on the button still
    // reaches it while editing.
    EXPECT_FALSE(editor()->geometry().intersects(button));
    QTest::keyClicks(editor(), "x");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(rows, (QList<int>{3, 2}));
    // Clicking the button while editing commits the editor's x to the query's URL value; rows now
    // holds 3 and then 2.
    EXPECT_EQ(query->value("accturl").toString(), QStringLiteral("x")) << "typed text committed";
}

TEST_F(GridTest, DeleteShortcutAsksAndDeletesOnlyOnYes) {
    PromptRecorder prompts;
    click(2, "acctname");
    // queueAnswer sets what the next prompt returns. No comes first, so nothing is deleted and
    // five rows stay stored.
    prompts.queueAnswer(QMessageBox::No);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("删除选中的记录吗？"));
    EXPECT_EQ(prompts.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(db.storedCount(), 5);

    prompts.queueAnswer(QMessageBox::Yes);
    // With Yes, grid row 2, which is stored row 3, is deleted. That leaves four rows, and the
    // grid's current row matches the query's.
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(db.storedCount(), 4);
    EXPECT_FALSE(db.stored(3, "id").isValid());
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), query->currentRow());
}

TEST_F(GridTest, DeleteShortcutRemovesEverySelectedRowAndHonoursTheHook) {
    PromptRecorder prompts;
    // Clicks at x 4 in a row's indicator section; with Control held the row is added to the
    // selection instead of replacing it.
    const auto indicatorClick = [&](int row, Qt::KeyboardModifiers mods) {
        const QHeaderView* header = grid->verticalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, mods,
            QPoint(4, header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
    };
    indicatorClick(1, {});
    indicatorClick(3, Qt::ControlModifier);
    EXPECT_EQ(grid->rowsToDelete(), (QVector<int>{1, 3}));

    QVector<int> asked;
    // canDeleteRows receives the selected rows before any prompt, and returning false cancels the
    // delete without asking.
    grid->canDeleteRows = [&](const QVector<int>& rows) {
        asked = rows;
        return false;
    };
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, (QVector<int>{1, 3}));
    EXPECT_EQ(prompts.count(), 0) << "a refused deletion asks nothing";
    EXPECT_EQ(db.storedCount(), 5);

    grid->canDeleteRows = [](const QVector<int>&) { return true; };
    // Allowed this time: one prompt is shown, and selected rows 1 and 3 are removed, leaving
    // name0, name2 and name4.
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(prompts.count(), 1);
    QStringList left;
    for (int row = 0; row < model->rowCount(); ++row) left.append(shown(row, "acctname"));
    EXPECT_EQ(left, (QStringList{"name0", "name2", "name4"}));
    EXPECT_EQ(db.storedCount(), 3);
}

TEST_F(GridTest, DeletingInBatchModeWaitsForTheBatchAndDropsANewRow) {
    openGrid(dal::LockType::BatchOptimistic);
    PromptRecorder prompts;
    click(4, "acctname");
    // Down on the last row starts inserting a new row, so the query is in Insert when the delete
    // comes.
    QTest::keyClick(grid.get(), Qt::Key_Down);  // a new row being inserted
    ASSERT_EQ(query->state(), dal::DataSetState::Insert);
    grid->selectionModel()->select(cell(0, "acctname"), QItemSelectionModel::Select);
    // The unposted new row is dropped and row 0 leaves the grid, but in batch mode all five rows
    // stay stored until updateBatch writes the batch.
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(shown(0, "acctname"), QStringLiteral("name1"));
    EXPECT_EQ(db.storedCount(), 5);
    query->updateBatch();
    EXPECT_EQ(db.storedCount(), 4);
}

TEST_F(GridTest, UntouchedNewRowIsCancelledWhenTheGridLosesFocus) {
    click(4, "acctname");
    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(query->state(), dal::DataSetState::Insert);
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(grid->currentIndex().row(), 5);
    // Losing focus with an untouched inserted row cancels it: the query is back in Browse and the
    // grid has five rows again.
    other->setFocus();
    EXPECT_EQ(query->state(), dal::DataSetState::Browse);
    EXPECT_EQ(model->rowCount(), 5);

    // A row with something typed into it stays.
    grid->setFocus();
    click(4, "acctname");
    QTest::keyClick(grid.get(), Qt::Key_Down);
    type("new");
    // Once text is typed, the row survives the focus change. It is written when the click on row 0
    // leaves it, making six stored rows.
    other->setFocus();
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(shown(5, "acctname"), QStringLiteral("new"));
    grid->setFocus();
    click(0, "acctname");
    EXPECT_EQ(db.storedCount(), 6);
}

TEST_F(GridTest, CopyUsesTheShownTextAndPasteFillsCellsFromTheCurrentOne) {
    click(0, "acctuser");
    click(1, "acctpwd", Qt::ShiftModifier);
    // Copy ends each cell with a tab and each row with a newline. The password cell in the range
    // contributes empty text, giving user0, tab, newline for the first row.
    QTest::keySequence(grid.get(), QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("user0\t\nuser1\t\n"))
        << "a masked password is never copied, neither in clear nor as its mask";

    QApplication::clipboard()->setText(QStringLiteral("n2\tu2\r\nn3\tu3\r\n"));
    click(2, "acctname");
    // Paste fills across and down from the current cell: n2 and u2 into grid row 2, n3 and u3 into
    // row 3. The click on row 0 posts them, and they appear as stored rows 3 and 4.
    QTest::keySequence(grid.get(), QKeySequence::Paste);
    click(0, "acctname");
    EXPECT_EQ(db.stored(3, "acctname").toString(), QStringLiteral("n2"));
    EXPECT_EQ(db.stored(3, "acctuser").toString(), QStringLiteral("u2"));
    EXPECT_EQ(db.stored(4, "acctname").toString(), QStringLiteral("n3"));
    EXPECT_EQ(db.stored(4, "acctuser").toString(), QStringLiteral("u3"));

    click(4, "acctname");
    // Cut puts the cell's text and a newline on the clipboard and then empties the cell.
    QTest::keySequence(grid.get(), QKeySequence::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("name4\n"));
    EXPECT_EQ(shown(4, "acctname"), QString());
}

TEST_F(GridTest, PastedTextIsSplitIntoRowsAtLineEndsAndIntoCellsAtTabs) {
    struct Cell {
        int row;
        const char* field;
        const char* text;
    };
    struct Case {
        const char* what;
        const char* clipboard;
        int row;  // the cell the paste starts in
        const char* field;
        QList<Cell> after;
    };
    // Each case pastes from its start cell. after lists the cells to check, including neighbours
    // that must keep their earlier text.
    const Case cases[] = {
        {"a tab starts the next cell",
         "a\tb",
         0,
         "acctname",
         {{0, "acctname", "a"}, {0, "acctuser", "b"}, {1, "acctname", "name1"}}},
        {"Windows line ends, the last one adding no row",
         "c\r\nd\r\n",
         1,
         "acctname",
         {{1, "acctname", "c"}, {2, "acctname", "d"}, {3, "acctname", "name3"}}},
        {"a last line without its end",
         "e\nf",
         2,
         "acctuser",
         {{2, "acctuser", "e"}, {3, "acctuser", "f"}}},
        {"an empty line empties its row's cell",
         "g\n\nh\n",
         0,
         "accturl",
         {{0, "accturl", "g"}, {1, "accturl", ""}, {2, "accturl", "h"}}},
        {"fields beyond the last column are left out",
         "i\tj\tk",
         3,
         "accturl",
         {{3, "accturl", "i"}, {3, "note", "j"}, {3, "accttype", "邮件论坛"}}},
        {"lines beyond the last row are left out", "l\nm", 4, "acctname", {{4, "acctname", "l"}}},
    };
    // Edits build up across the cases on the same five rows. No paste may add a row, which the row
    // count check confirms each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        click(c.row, c.field);
        QTest::keySequence(grid.get(), QKeySequence::Paste);
        for (const Cell& after : c.after)
            EXPECT_EQ(shown(after.row, after.field), QString::fromUtf8(after.text))
                << after.row << " " << after.field;
        EXPECT_EQ(model->rowCount(), 5);
    }
}

TEST_F(GridTest, CutRefusesCellsWithAHiddenValueAndChangesNothing) {
    PromptRecorder prompts;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    click(1, "acctuser");
    click(1, "acctpwd", Qt::ShiftModifier);
    // The range includes a masked password, so Cut is refused as a whole with one prompt, and
    // neither the clipboard nor the cells change.
    QTest::keySequence(grid.get(), QKeySequence::Cut);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("密码已隐藏，不能剪切！"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    click(0, "acctname");  // leaves the row: anything changed would be written
    EXPECT_EQ(db.stored(2, "acctuser").toString(), QStringLiteral("user1"));
    EXPECT_EQ(db.stored(2, "acctpwd").toString(), QStringLiteral("secret1"));
}

TEST_F(GridTest, FindMovesToMatchingCellsAndWraps) {
    PromptRecorder prompts;
    click(0, "accttype");
    // Ctrl+F opens the grid's find dialog while the current cell is row 0, accttype.
    QTest::keyClick(grid.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(grid->findDialog(), nullptr);
    EXPECT_TRUE(grid->findDialog()->isVisible());

    struct Case {
        const char* text;
        bool forward;
        int row;
        const char* field;
    };
    const Case cases[] = {
        {"USER3", true, 3, "acctuser"},  // case-insensitive by default
        {"name", true, 4, "acctname"},   // the next match after the current cell
        {"name", true, 0, "acctname"},   // wraps to the top
        {"host4", false, 4, "accturl"},  // backwards wraps to the bottom
        {"note 2", false, 2, "note"},
    };
    // Each search starts from where the previous one left the current cell, so the cases depend on
    // their order. From row 3, acctuser, a forward search for name finds row 4 and then wraps to
    // row 0.
    for (const Case& c : cases) {
        grid->findDialog()->setText(QString::fromUtf8(c.text));
        if (c.forward)
            grid->findDialog()->findNext();
        else
            grid->findDialog()->findPrevious();
        EXPECT_EQ(grid->currentIndex(), cell(c.row, c.field)) << c.text;
        EXPECT_EQ(query->currentRow(), c.row) << c.text;
    }
    EXPECT_EQ(prompts.count(), 0);
    // findText searches without the dialog; it must find nothing and show no prompt when only the
    // masked password would match.
    EXPECT_FALSE(grid->findText(QStringLiteral("secret"), true)) << "masked text is not searched";
    grid->findDialog()->setText(QStringLiteral("nowhere"));
    EXPECT_FALSE(grid->findDialog()->findNext());
    // A failed search through the dialog is reported with one prompt.
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("提示"));
}

TEST_F(GridTest, MouseCoordinatesAndDoubleClicksNameTheCell) {
    struct Press {
        bool doubleClick;
        QPoint pos;
    };
    QList<Press> presses;
    QObject::connect(grid.get(), &DBGridEh::mouseDown,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, bool dbl, const QPoint& pos) {
                         presses.append({dbl, pos});
                     });
    QSignalSpy cells(grid.get(), &DBGridEh::cellDoubleClicked);

    // cellDoubleClicked carries the column's visual position counted from 0 (note is 5), the row
    // (2) and the field name.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, center(2, "note"));
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells[0][0].toInt(), 5);
    EXPECT_EQ(cells[0][1].toInt(), 2);
    EXPECT_EQ(cells[0][2].toString(), QStringLiteral("note"));
    EXPECT_EQ(query->currentRow(), 2) << "the row is current before the double click is told";
    ASSERT_FALSE(presses.isEmpty());
    EXPECT_TRUE(presses.last().doubleClick);
    // mouseCoord counts the indicator as column 0 and the title row as row 0, so the note column
    // of grid row 2 is (6, 3).
    EXPECT_EQ(grid->mouseCoord(presses.last().pos), QPoint(6, 3));
    EXPECT_EQ(editor(), nullptr) << "a double click opens no editor";

    // A point 3 px above the viewport's bottom lies below the fifth and last row, so its row
    // coordinate is -1 and no cell signal follows.
    const QPoint belowLast(center(4, "acctname").x(), grid->viewport()->height() - 3);
    const QHeaderView* titles = grid->horizontalHeader();
    const QHeaderView* indicator = grid->verticalHeader();
    struct Case {
        QWidget* target;
        QPoint pos;
        QPoint coord;
    };
    const Case cases[] = {
        {titles->viewport(),
         QPoint(titles->sectionViewportPosition(model->fieldColumn("accturl")) + 5, 5),
         QPoint(5, 0)},
        {indicator->viewport(),
         QPoint(5, indicator->sectionViewportPosition(1) + indicator->sectionSize(1) / 2),
         QPoint(0, 2)},
        {grid->viewport(), belowLast, QPoint(2, -1)},
    };
    for (const Case& c : cases) {
        presses.clear();
        cells.clear();
        QTest::mouseDClick(c.target, Qt::LeftButton, {}, c.pos);
        ASSERT_FALSE(presses.isEmpty());
        EXPECT_TRUE(presses.last().doubleClick);
        EXPECT_EQ(grid->mouseCoord(presses.last().pos), c.coord);
        // Only presses whose row coordinate is 0 or more name a cell, and that includes the title
        // row.
        EXPECT_EQ(cells.count(), c.coord.y() < 0 ? 0 : 1);
    }
    // Title row: row -1 and the column's field; indicator: position -1.
    presses.clear();
    cells.clear();
    // A double click on a title reports row -1 together with that column's field.
    QTest::mouseDClick(cases[0].target, Qt::LeftButton, {}, cases[0].pos);
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells[0][1].toInt(), -1);
    EXPECT_EQ(cells[0][2].toString(), QStringLiteral("accturl"));
}

QColor pixel(const QImage& image, QPoint at) {
    return image.pixelColor(at);
}

TEST_F(GridTest, EvenRowsAreStripedAndColumnLinesRunToTheBottom) {
    click(0, "accttype");
    const QImage image = grid->viewport()->grab().toImage();
    const int column = model->fieldColumn("acctuser");
    for (int row = 1; row < 5; ++row) {
        // Inside the cell, right of the text margin is too near the text; take its right end.
        const QRect rect = grid->visualRect(model->index(row, column));
        // With rows counted from 1, the second and fourth rows must have the even-row colour and
        // the third and fifth the palette's base colour.
        const QColor color = pixel(image, QPoint(rect.right() - 3, rect.center().y()));
        if (row % 2 == 1)
            EXPECT_EQ(color, DBGridEh::evenRowColor()) << "row " << row + 1;
        else
            EXPECT_EQ(color, grid->palette().color(QPalette::Base)) << "row " << row + 1;
    }
    // The vertical line at the column's right edge continues below the last row.
    const QRect last = grid->visualRect(model->index(4, column));
    const int x = last.right() + 1;  // the cell's rectangle stops short of its line
    const QColor inRow = pixel(image, QPoint(x, last.center().y()));
    const QColor below = pixel(image, QPoint(x, last.bottom() + 40));
    // The column line differs from the base colour. The same colour 40 px below the last row shows
    // that the line continues, and 5 px to its left is plain background.
    EXPECT_NE(inRow, grid->palette().color(QPalette::Base));
    EXPECT_EQ(below, inRow);
    EXPECT_EQ(pixel(image, QPoint(x - 5, last.bottom() + 40)),
              grid->palette().color(QPalette::Base));
}

TEST_F(GridTest, IndicatorMarksTheCurrentRowAndKeepsItsWidthUpToThreeDigits) {
    auto* indicator = static_cast<controls::IndicatorHeader*>(grid->verticalHeader());
    const auto markerIsDrawn = [&](int row) {
        // Dark pixels at the left end of the section, where no number reaches.
        const QImage image = indicator->viewport()->grab().toImage();
        const int middle =
            indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
        for (int x = 2; x < 10; ++x)
            if (image.pixelColor(x, middle).lightness() < 90) return true;
        return false;
    };
    click(3, "acctname");
    EXPECT_TRUE(markerIsDrawn(3));
    EXPECT_FALSE(markerIsDrawn(1));
    click(1, "acctname");
    EXPECT_TRUE(markerIsDrawn(1));
    EXPECT_FALSE(markerIsDrawn(3));

    // The width with five rows. 120 more rows make 125, still three digits, so the width must not
    // change.
    const int narrow = indicator->sizeHint().width();
    {
        dal::Transaction tx(db.conn);
        for (int i = 0; i < 120; ++i) db.addAccount("t", "n", "u");
        tx.commit();
    }
    query->close();
    query->open();
    // Rows coming and going do not shift the columns beside the indicator.
    EXPECT_EQ(indicator->sizeHint().width(), narrow);
    EXPECT_EQ(indicator->width(), narrow);
    {
        dal::Transaction tx(db.conn);
        // 900 more make 1025 rows; four-digit numbers must widen the header, and the header must
        // take its new hint as its width.
        for (int i = 0; i < 900; ++i) db.addAccount("t", "n", "u");
        tx.commit();
    }
    query->close();
    query->open();
    EXPECT_GT(indicator->sizeHint().width(), narrow) << "four-digit numbers still fit";
    EXPECT_EQ(indicator->width(), indicator->sizeHint().width());
}

TEST_F(GridTest, TooltipsShowTheWholeTextOfCutCellsAsPlainTextButNeverAHiddenValue) {
    // What a hovering mouse is shown over the cell: the tooltip's text, or empty when none.
    const auto tipAt = [&](int row, const QString& field) {
        return testing_support::toolTipAt(grid->viewport(), center(row, field));
    };
    const QString longName = QStringLiteral("一个很长很长的帐户名称") + QString(30, QChar('x'));
    const QString markup = QStringLiteral("<b>bold</b> & <i>x</i> ") + QString(20, 'y');
    // Longer than the columns show, written straight into the file.
    db.addAccount(QStringLiteral("t"), longName, markup, QString(40, QChar('p')), QString(),
                  QStringLiteral("第一行\n第二行"));
    query->close();
    query->open();
    // At 80 px the long name and the markup are cut, while the 40-character password shows only
    // its mask, which fits.
    for (const char* field : {"acctname", "acctuser", "acctpwd"})
        grid->horizontalHeader()->resizeSection(model->fieldColumn(field), 80);

    struct Case {
        const char* what;
        int row;
        const char* field;
        QString tip;
    };
    const Case cases[] = {
        {"a text that fits has none", 0, "acctname", QString()},
        {"a cut text shows whole", 5, "acctname", QString(longName)},
        {"markup is shown as typed", 5, "acctuser", QString(markup)},
        {"a note put on one line shows its lines", 5, "note", QString("第一行\n第二行")},
        {"a long hidden value shows its mask, which fits", 5, "acctpwd", QString()},
        {"an empty cell has none", 5, "accturl", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tipAt(c.row, QString::fromLatin1(c.field)), c.tip);
    }

    // A column marked for it shows its whole text even where it fits.
    EXPECT_EQ(tipAt(0, "note"), QString());
    // Marking a column shows its text as a tooltip even when the text fits in the cell.
    grid->setWholeTextTip("note");
    EXPECT_EQ(tipAt(0, "note"), QString("note 0"));
    QToolTip::hideText();
}

TEST_F(GridTest, ColumnMovedAndWidenedIsSavedAndRestored) {
    // Drag the password title to the front and widen it, as a user would.
    QHeaderView* header = grid->horizontalHeader();
    const int pwd = model->fieldColumn("acctpwd");
    const int y = header->height() / 2;
    const QPoint from(header->sectionViewportPosition(pwd) + 20, y);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    // Moving in 15 px steps lets the header register a drag before the release at x 2, the left
    // end.
    for (int x = from.x(); x > 2; x -= 15) QTest::mouseMove(header->viewport(), QPoint(x, y));
    QTest::mouseMove(header->viewport(), QPoint(2, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(2, y));
    ASSERT_EQ(grid->fieldAtPosition(0), QStringLiteral("acctpwd"));
    header->resizeSection(pwd, 150);  // the end of a drag of the title's edge

    const QStringList moved = {"acctpwd", "accttype", "acctname", "acctuser", "accturl", "note"};
    EXPECT_EQ(grid->visibleFields(), moved);
    EXPECT_EQ(grid->layoutName(), QStringLiteral("grid"));
    ASSERT_EQ(grid->layoutColumnCount(), kColumns.size());
    QMap<QString, QVector<int>> saved;
    for (int c = 0; c < grid->layoutColumnCount(); ++c) {
        // Each layout entry holds nine values, the first two being the visual position and the
        // width.
        saved.insert(grid->layoutFieldName(c), grid->layoutValues(c));
        EXPECT_EQ(saved[grid->layoutFieldName(c)].size(), 9);
    }
    EXPECT_EQ(saved["acctpwd"].mid(0, 2), (QVector<int>{0, 150}));
    EXPECT_EQ(saved["accttype"][0], 1);
    // The default entry is the row height followed by 1.
    EXPECT_EQ(grid->defaultLayoutValues(),
              (QVector<int>{grid->verticalHeader()->defaultSectionSize(), 1}));

    // A fresh grid, before and after its query opens, in any order of entries.
    for (bool reversed : {false, true}) {
        dal::Query fresh(&db.conn);
        fresh.setSql(QStringLiteral("select * from acctinfo"));
        dal::QueryModel freshModel(&fresh);
        DBGridEh restored;
        restored.setColumns(kColumns);
        restored.setDataSource(&freshModel);
        // The layout is applied before the query opens, once forwards and once backwards. It must
        // survive the open and a later close and reopen.
        for (int i = 0; i < restored.layoutColumnCount(); ++i) {
            const int c = reversed ? restored.layoutColumnCount() - 1 - i : i;
            const QVector<int>& v = saved[restored.layoutFieldName(c)];
            // Only position and width are applied; the other seven values are not read.
            restored.applyLayout(c, v[0], v[1]);
        }
        fresh.open();
        EXPECT_EQ(restored.visibleFields(), moved);
        EXPECT_EQ(restored.widthOfField("acctpwd"), 150);
        EXPECT_EQ(restored.columnWidth(freshModel.fieldColumn("acctpwd")), 150);
        EXPECT_EQ(restored.horizontalHeader()->visualIndex(freshModel.fieldColumn("acctpwd")), 0);
        fresh.close();
        fresh.open();
        EXPECT_EQ(restored.horizontalHeader()->visualIndex(freshModel.fieldColumn("acctpwd")), 0);
    }
}

TEST_F(GridTest, AbsurdLayoutValuesAreRefused) {
    const int type = grid->columnFields().indexOf("accttype");
    const int before = grid->widthOfField("accttype");
    struct Case {
        int column;
        int position;
        int width;
    };
    // Each case has a position outside 0 to 5, a width that is not positive or too large, or a
    // column outside the layout. None of them may move the column or change its width.
    const Case cases[] = {{type, -1, 0}, {type, 6, -20}, {type, 99, 1000000},
                          {-1, 0, 50},   {42, 0, 50},    {type, 1 << 30, 1 << 30}};
    for (const Case& c : cases) {
        grid->applyLayout(c.column, c.position, c.width);
        EXPECT_EQ(grid->visibleFields(), kColumns);
        EXPECT_EQ(grid->widthOfField("accttype"), before);
    }
    // A valid part of an entry still applies.
    grid->applyLayout(type, 99, 120);
    EXPECT_EQ(grid->widthOfField("accttype"), 120);
    grid->applyLayout(type, 2, -1);
    EXPECT_EQ(grid->positionOfField("accttype"), 2);
    EXPECT_EQ(grid->widthOfField("accttype"), 120);
}

}  // namespace
