#pragma once

#include <QPoint>
#include <QRect>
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

    // The buttons under the users grid: "增加" a user with a new identity at the end, "保存" the
    // current row (refused without a name), "删除" the current user (never the last one, nor
    // the one logged in).
    void addUser();
    void saveUser();
    void deleteUser();
    // The same for the categories; "删除" asks first when accounts still use the category.
    void addCategory();
    void saveCategory();
    void deleteCategory();

    // The data file's passphrase: set or change it (typed twice), or go back to the built-in
    // key.
    void setPassphrase();
    void removePassphrase();

    // Handler names of the page's design, kept so they can be found; each only forwards.
    void RzBitBtn8Click() { addUser(); }
    void RzBitBtn7Click() { saveUser(); }
    void RzBitBtn2Click() { deleteUser(); }
    void RzBitBtn11Click() { addCategory(); }
    void RzBitBtn10Click() { saveCategory(); }
    void RzBitBtn9Click() { deleteCategory(); }

    // The page's height inside the window at its designed size; a taller page gives the extra
    // height to the users' and categories' panels.
    static constexpr int DesignedHeight = 418;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindData();
    void showPassphraseState();
    // The users grid's own delete shortcut: the same two refusals as the "删除" button.
    bool canDeleteUsers(const QVector<int>& rows) const;
    // The question to ask before deleting the categories of these rows: how many accounts use
    // them; empty when none does.
    QString categoryDeleteQuestion(const QVector<int>& rows) const;

    std::unique_ptr<Ui::TSetPage> ui;
    TPwdGenAction* pwdGen_ = nullptr;
    // The panels' designed places, taken from the form.
    QRect usersPlace_;
    QRect categoriesPlace_;
    QPoint passphrasePlace_;
};
