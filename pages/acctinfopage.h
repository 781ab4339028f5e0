#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>

class QAbstractButton;

namespace controls {
class DBGridEh;
}

namespace Ui {
class TAcctInfoPage;
}

// The accounts page (TabSheet2 of the main window): the category list, the button strip and
// the accounts grid bound to DM's account query.
class TAcctInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit TAcctInfoPage(QWidget* parent = nullptr);
    ~TAcctInfoPage() override;

    // Run by the main window whenever this page becomes or stays the active page.
    void EnterPage();
    // Forgets what the page shows of the logged-in user (categories, the shown category, the
    // password button's state); run when the program locks, after the data module let go.
    void ClearPage();
    // The accounts grid ("grid"); its column layout is kept in cfg.ini.
    controls::DBGridEh* grid() const;

    // The pseudo-category that lists the accounts of every category.
    static QString AllCategories();

    // Handlers of the page's components.
    void listaccttypeClick();
    void RzBitBtn6Click();                         // "增加"
    void RzBitBtn4Click();                         // "删除"
    void RzBitBtn5Click(QAbstractButton* sender);  // "显示密码" / "隐藏密码"
    void gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick,
                       const QPoint& pos);
    void gridColumns4EditButtonClick();
    void importAccounts();                     // "导入": asks for a CSV file, then importFile
    void importFile(const QString& fileName);  // preview, import, show the list again
    void exportAccounts();  // "导出": the shown category (or all) to a CSV file

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindData();
    void selectCategoryRow(int row);
    void showPasswordCaption();

    std::unique_ptr<Ui::TAcctInfoPage> ui;
    // The category whose accounts the grid shows; the list falls back to it when a reload fails.
    QString shownCategory_;
    bool clickHandled_ = false;  // the current mouse press already reloaded the list
};
