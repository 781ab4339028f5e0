#pragma once

// A fresh database in a temporary folder, opened and logged in through the data module the way
// the program does it, plus the gestures the page tests need: clicking and typing into grid
// cells, clicking list entries, and watching for the memo viewer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <ostream>

#include "controls/dbgrideh.h"
#include "controls/dbmemo.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "dal/querymodel.h"
#include "data/dbkey.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/uDelayMsg.h"
#include "forms/uShowMemo.h"
#include "support/defaultuser.h"
#include "support/prompts.h"

// Readable text in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace pagetest {

using testing_support::kAdmin;
using testing_support::kAdminPwd;
inline const QString kAll = QStringLiteral("全部");
inline const QStringList kDefaultCategories = {
    QStringLiteral("邮件论坛"), QStringLiteral("电脑手机"), QStringLiteral("银行股票"),
    QStringLiteral("淘宝微信"), QStringLiteral("数据库服务器")};

// Owns the data module for one test and makes it the program's DM.
class Database {
public:
    Database() {
        path_ = dir_.filePath(QStringLiteral("data.db"));
        dm_ = std::make_unique<TDM>();
        DM = dm_.get();
        DM->OpenDatabase(path_);
    }
    ~Database() {
        if (DM == dm_.get()) DM = nullptr;
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const { return path_; }

    // A second connection to the same file, as another running copy of the program would have
    // (opened once: every open derives the key again, which takes a while).
    dal::Connection& otherCopy() {
        if (!other_) {
            other_ = std::make_unique<dal::Connection>();
            other_->open(path_, DatabaseKey());
        }
        return *other_;
    }

    // The first column of a statement's rows as text (NULL as "<null>"), read from the file.
    QStringList column(const QString& sql, const QVariantList& params = {}) {
        dal::Query q(&otherCopy());
        q.setSql(sql, params);
        q.open();
        QStringList values;
        for (int row = 0; row < q.recordCount(); ++row) {
            const QVariant v = q.value(row, 0);
            values.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        q.close();
        return values;
    }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<dal::Connection> other_;
};

// Key clicks for any text: characters outside Latin-1 go as key events carrying the text, the
// way an input method delivers them.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
    }
}

// Grid gestures with real mouse and key events.
class GridDriver {
public:
    explicit GridDriver(controls::DBGridEh* grid) : grid_(grid) {}

    QModelIndex cell(int row, const QString& field) const {
        return grid_->model()->index(row, grid_->modelColumnOf(field));
    }
    QPoint center(int row, const QString& field) const {
        return grid_->visualRect(cell(row, field)).center();
    }
    QString shown(int row, const QString& field) const {
        return cell(row, field).data().toString();
    }
    QStringList columnText(const QString& field) const {
        QStringList texts;
        for (int row = 0; row < grid_->model()->rowCount(); ++row) texts.append(shown(row, field));
        return texts;
    }
    int rows() const { return grid_->model()->rowCount(); }

    void click(int row, const QString& field, Qt::KeyboardModifiers mods = {}) const {
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, mods, center(row, field));
    }
    QWidget* editor() const { return grid_->indexWidget(grid_->currentIndex()); }
    QLineEdit* lineEditor() const {
        QWidget* e = editor();
        if (auto* combo = qobject_cast<QComboBox*>(e)) return combo->lineEdit();
        return qobject_cast<QLineEdit*>(e);
    }
    // Clicks a cell to make it current. A click on the cell that already is current would start
    // the view's delayed editing instead, so there the user simply goes on typing.
    void focusCell(int row, const QString& field) const {
        if (grid_->currentIndex() == cell(row, field))
            grid_->setFocus();
        else
            click(row, field);
    }
    void startEdit(int row, const QString& field) const {
        focusCell(row, field);
        QTest::keyClick(grid_, Qt::Key_F2);
    }
    // Types over a cell as a user does: the first key opens the editor in place of the old
    // text, Return closes it. The row stays in editing until it is left.
    void type(int row, const QString& field, const QString& text) const {
        focusCell(row, field);
        typeText(grid_, text.left(1));
        QLineEdit* edit = lineEditor();
        ASSERT_NE(edit, nullptr) << "no editor on " << field.toStdString();
        typeText(edit, text.mid(1));
        pressReturn();
    }
    void pressReturn() const {
        QTest::keyClick(lineEditor(), Qt::Key_Return);
        // The delegate hands the text over in a queued call after Return.
        QCoreApplication::processEvents();
    }

private:
    controls::DBGridEh* grid_;
};

// The fading notice while it exists (made here unless the test has one already): what it said
// since the last look.
class NoticeWatcher {
public:
    NoticeWatcher() : own_(PubFunc == nullptr) {
        if (own_) CreatePubFunc();
    }
    ~NoticeWatcher() {
        if (own_) FreePubFunc();
    }
    // The text of the notice if it showed since the last call (it is closed again), else empty.
    QString said() {
        TDelayMsgForm* notice = PubFunc->MsgForm();
        const QString text = notice->isVisible() ? notice->label()->text() : QString();
        notice->close();
        return text;
    }

private:
    bool own_;
};

// Closes every memo viewer that opens while it exists, noting which field and text it showed.
class MemoWatcher {
public:
    MemoWatcher() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* memo = qobject_cast<TShowMemoForm*>(w);
                if (!memo || !memo->isVisible()) continue;
                ++opened;
                field = memo->RzDBMemo1->dataField();
                text = memo->RzDBMemo1->toPlainText();
                if (typeText.isEmpty()) {
                    memo->close();
                } else {
                    memo->RzDBMemo1->setFocus();
                    QTest::keyClick(memo->RzDBMemo1, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClicks(memo->RzDBMemo1, typeText);
                    typeText.clear();
                    memo->close();
                }
            }
        });
        timer_.start();
    }

    int opened = 0;
    QString field;
    QString text;
    QString typeText;  // typed at the end of the memo before it is closed

private:
    QTimer timer_;
};

inline void clickListEntry(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items[0]).center());
}

inline QStringList listTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts.append(list->item(i)->text());
    return texts;
}

inline void showActive(QWidget* w, QSize size = QSize(900, 600)) {
    w->resize(size);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

}  // namespace pagetest
