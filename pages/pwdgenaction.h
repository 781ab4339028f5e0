#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;

namespace controls {
class DBGridEh;
}

// "生成密码…" for a grid's password column: an action on the grid (Ctrl+G, also while the
// cell's editor is open; the pages put it into the grid's context menu) and a button inside the
// password cell's editor. The password taken from the generator goes into the current row's cell as
// an ordinary edit: through the open editor as if typed, or through the grid's model, so it is
// posted and saved like anything the user types.
class TPwdGenAction : public QObject {
    Q_OBJECT
public:
    TPwdGenAction(controls::DBGridEh* grid, const QString& passwordField);

    QAction* action() const { return action_; }
    // The ini file that keeps the generator's choices, set by the window that owns the page;
    // until then the generator starts from its defaults and keeps nothing.
    void setSettingsFile(const QString& path) { settingsFile_ = path; }
    QString settingsFile() const { return settingsFile_; }

    // Opens the generator for the current row; false when there is no row or it was cancelled.
    bool generate();
    // Puts a password into the current row's cell as an edit (what generate does on "使用").
    bool putPassword(const QString& password);

    static QString actionText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int fieldSize() const;
    void decorateEditor(QWidget* editor);

    QPointer<controls::DBGridEh> grid_;
    QString field_;
    QString settingsFile_;
    QAction* action_ = nullptr;
};
