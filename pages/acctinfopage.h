#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "dal/textfilter.h"

class QAbstractButton;
class QAction;
class QLineEdit;
class QMenu;
class QTimer;
class TClipboardGuard;
class TPwdGenAction;
class TPwdHealthForm;
class QAction;

namespace security {
struct HealthEntry;
}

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
    // password button's state, the search, a copied password on the clipboard); run when the
    // program locks, after the data module let go.
    void ClearPage();
    // The accounts grid ("grid"); its column layout is kept in cfg.ini.
    controls::DBGridEh* grid() const;

    // Where the password generator keeps its settings (cfg.ini).
    void setSettingsFile(const QString& path);
    // "生成密码…" for the current row's password (Ctrl+G, context menu, cell editor).
    TPwdGenAction* passwordGenerator() const { return pwdGen_; }

    // "密码体检…" (Ctrl+Shift+H, context menu): the weak, reused and empty passwords of the
    // logged-in user in a window of their own.
    void showPasswordHealth();
    TPwdHealthForm* healthForm() const;
    QAction* healthAction() const { return actHealth_; }
    // Makes an account of the check current in the grid, loading its category if the shown
    // list does not hold it; false when it is no longer there.
    bool showAccount(const security::HealthEntry& entry);

    // The pseudo-category that lists the accounts of every category.
    static QString AllCategories();
    // After a save refused by a conflict with another running copy: shows the message and asks
    // whether to keep editing (the default) or to reload the list, dropping its unsaved
    // changes. True for reloading.
    static bool AskToReloadAfterConflict(QWidget* parent, const QString& message);

    // The search box above the grid; typing in it shows only the matching accounts.
    QLineEdit* searchBox() const;
    // Puts the caret into the search box, its text selected (Ctrl+F, "/").
    void focusSearch();
    // Shows the accounts that match the search box (all of them when it is empty).
    void applySearch();
    // What the page has to say in the status bar: the number of matches while searching, and
    // what was copied (with the countdown of a copied password).
    QString statusText() const { return statusText_; }

    // Copy the current account's user name, password or web address (the real values, masked
    // or not). A password is cleared from the clipboard after a delay.
    void copyUserName();
    void copyPassword();
    void copyWebAddress();
    // Opens the current account's web address in the user's own browser.
    void openWebAddressInBrowser();
    // Whoever locks the program calls clear() on it; it also clears at the program's end.
    TClipboardGuard* clipboardGuard() const { return clipboard_; }
    // Asks before a save leaves out rows that hold typed text but no "用户". True to go on
    // (nothing to ask, or the user chose to drop them); false when the user went back to the
    // first such row.
    bool confirmDroppedRows();

    // Loads the accounts of the category chosen in the list (after asking about rows that a
    // save would drop).
    void chooseCategory();
    // "增加": a new account at the end of the list, in the shown category.
    void addAccount();
    // "删除": deletes the current account.
    void deleteAccount();
    // "显示密码" / "隐藏密码": shows or hides the accounts' passwords.
    void togglePasswords();
    // A double click on a 网址 or 备注 cell opens the long-text editor on it.
    void openLongTextAt(const QPoint& pos);
    // The 网址 cell's button: the current account's web address in the viewer window.
    void viewWebAddress();
    void importAccounts();                     // "导入": asks for a CSV file, then importFile
    void importFile(const QString& fileName);  // preview, import, show the list again
    void exportAccounts();  // "导出": the shown category (or all) to a CSV file
    // The long-text editor on the current row's 网址 or 备注 (other fields open nothing).
    void openLongText(const QString& field);

    // Handler names of the page's design, kept so they can be found; each only forwards.
    void listaccttypeClick() { chooseCategory(); }
    void RzBitBtn6Click() { addAccount(); }
    void RzBitBtn4Click() { deleteAccount(); }
    void RzBitBtn5Click(QAbstractButton* /*sender*/) { togglePasswords(); }
    void gridMouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers /*shift*/,
                       bool doubleClick, const QPoint& pos) {
        if (doubleClick) openLongTextAt(pos);
    }
    void gridColumns4EditButtonClick() { viewWebAddress(); }

signals:
    void statusTextChanged(const QString& text);
    // About to ask about rows a save would leave out: the page should be in view.
    void wantsToBeShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindData();
    // Saves the shown list and loads the category's; on a conflict offers the way out.
    bool loadAccounts(const QString& category);
    void selectCategoryRow(int row);
    // Saves the shown list and loads the selected category's accounts.
    void querySelected();
    // The category list points at the category whose accounts the grid shows.
    void pointListAtShownCategory();
    static QString passwordButtonText();
    void showPasswordCaption();
    void updateStatus();
    void setupCopyActions();
    void enableRowActions();
    QString currentValue(const QString& field) const;
    void copied(const QString& note);
    void showCountdown(int secondsLeft);
    bool searchKeyPress(QObject* watched, QEvent* event);

    std::unique_ptr<Ui::TAcctInfoPage> ui;
    // The category whose accounts the grid shows; the list falls back to it when a reload fails.
    QString shownCategory_;
    bool clickHandled_ = false;  // the current mouse press already reloaded the list
    dal::TextFilter search_;
    QString statusText_;
    QString searchStatus_;
    QString clipboardStatus_;
    TClipboardGuard* clipboard_ = nullptr;
    QTimer* noteTimer_ = nullptr;  // takes a note of a plain copy off the status bar
    QAction* actCopyUser_ = nullptr;
    QAction* actCopyPassword_ = nullptr;
    QAction* actCopyUrl_ = nullptr;
    QAction* actOpenUrl_ = nullptr;
    QAction* actViewUrl_ = nullptr;
    TPwdGenAction* pwdGen_ = nullptr;
    QAction* actHealth_ = nullptr;
    QPointer<TPwdHealthForm> health_;
};
