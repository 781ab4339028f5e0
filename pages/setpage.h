#pragma once

#include <QVector>
#include <QWidget>
#include <memory>

class TPwdGenAction;

namespace controls {
class DBGridEh;
}

namespace Ui {
class TSetPage;
}

// The settings page (TabSheet3 of the main window): users and categories.
class TSetPage : public QWidget {
    Q_OBJECT
public:
    explicit TSetPage(QWidget* parent = nullptr);
    ~TSetPage() override;

    // Run by the main window whenever this page becomes or stays the active page.
    void EnterPage();
    // Writes the rows of both grids that are still being edited, with the checks of the "保存"
    // buttons (the text of an open cell editor included). A refusal is shown and the row left
    // as it is; true when nothing is left unsaved.
    bool SavePendingEdits();

    controls::DBGridEh* usersGrid() const;       // DBGridEh1
    controls::DBGridEh* categoriesGrid() const;  // DBGridEh2

    // Where the password generator keeps its settings (cfg.ini).
    void setSettingsFile(const QString& path);
    // "生成密码…" for the current user's password (Ctrl+G, context menu, cell editor).
    TPwdGenAction* passwordGenerator() const { return pwdGen_; }

    // Handlers of the page's buttons.
    void RzBitBtn8Click();   // users "增加"
    void RzBitBtn7Click();   // users "保存"
    void RzBitBtn2Click();   // users "删除"
    void RzBitBtn11Click();  // categories "增加"
    void RzBitBtn10Click();  // categories "保存"
    void RzBitBtn9Click();   // categories "删除"

    // The data file's passphrase: set or change it (typed twice), or go back to the built-in
    // key.
    void setPassphrase();
    void removePassphrase();

private:
    void bindData();
    void showPassphraseState();
    // The users grid's own delete shortcut: the same two refusals as the "删除" button.
    bool canDeleteUsers(const QVector<int>& rows) const;
    // Deletes the current category, asking first when accounts still use it.
    void deleteCategory();
    // The question to ask before deleting the categories of these rows: how many accounts use
    // them; empty when none does.
    QString categoryDeleteQuestion(const QVector<int>& rows) const;

    std::unique_ptr<Ui::TSetPage> ui;
    TPwdGenAction* pwdGen_ = nullptr;
};
