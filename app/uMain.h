#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

#include "app/paths.h"
#include "forms/uBase.h"

class QAbstractButton;
class QTimer;
class QToolButton;

namespace Ui {
class TMainForm;
}
namespace controls {
class ColumnLayout;
}
class TAcctInfoPage;
class TLockTriggers;
class TLoginForm;
class TRequestServer;
class TSetPage;
class TWakeThreads;

// The program's one top-level window: frameless, created hidden, placed and shown by its
// deferred start sequence. Create it after CreateDelayManager and InitPaths: without the
// manager its start cannot be scheduled (and the user is told so). The data module DM must
// exist before the start sequence runs.
//
// Until a user has logged in, the welcome page holds the login form and the page buttons only
// say "请先登录！"; afterwards they switch between the welcome, accounts and settings pages.
class TMainForm : public TBaseForm {
    Q_OBJECT
public:
    // The database and settings files are those of Paths(), or the given ones.
    explicit TMainForm(QWidget* parent = nullptr);
    explicit TMainForm(const AppPaths& files, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The deferred start sequence (the parameter is empty and ignored). When the database
    // cannot be opened it tells the user and ends the event loop with status 1; the window is
    // then never shown.
    void StartUp(const QString& param);
    // Called back by the login form with its welcome text.
    void LoginDone(const QString& Text);
    // The page of a page button (its "Tag"): refused with "请先登录！" until a user has logged in.
    void showPage(QAbstractButton* button);
    // The about box, from the welcome page's button or F1, logged in or not.
    void ShowAbout();

    // Locks the program: saves what the user typed as closing does, forgets every account and
    // the user, closes the viewers and shows the login form again with that user selected.
    // When the save fails the user is asked, as at closing, whether to lock anyway and lose
    // the unsaved changes; No (the default) keeps the program unlocked with every edit, for
    // Ctrl+L and for an automatic lock alike, and returns false. Nothing happens while nobody
    // is logged in.
    bool Lock();
    // What asks for the lock: idle time, the desktop's lock, Ctrl+L.
    TLockTriggers* lockTriggers() const { return lockTriggers_; }
    TLoginForm* loginForm() const;
    // Writes everything the user typed: the settings grids' unsaved rows (with the checks of
    // their "保存" buttons) and the shown accounts. Rows the save would leave out are asked
    // about first; going back to them returns false. When the save fails the reason is shown
    // with question (answer No by default): true when everything was saved, or when the user
    // chose to go on without saving (*discard is then set; the changes are still in memory).
    // Closing the window and locking both come this way.
    bool SaveEditsOrConfirmDiscard(const QString& question, bool* discard);
    // Closes the window for a signal that ends the program: a failed save keeps the window open
    // without asking (nobody may be there to answer), and the next signal ends the program.
    bool CloseOnSignal();

    // Window bounds and grid layout from and to the settings file.
    void LoadSettings();
    void SaveSettings();

    // The accounts grid's column layout, kept in the settings file with the bounds. The
    // accounts page's grid unless replaced.
    void setGridLayout(controls::ColumnLayout* layout) { gridLayout_ = layout; }

    TAcctInfoPage* acctPage() const { return acctPage_; }
    TSetPage* setPage() const { return setPage_; }
    // True when the start sequence found the database unusable.
    bool startFailed() const { return startFailed_; }
    // The status the start sequence ended the program with (a refused or cancelled passphrase,
    // an unusable database), or -1 while it runs.
    int startStatus() const { return startStatus_; }
    // Tries at the file's passphrase before the program ends.
    static constexpr int PassphraseTries = 3;

signals:
    // Emitted while the program locks, once the accounts are gone: whatever keeps a secret of
    // the program outside its windows (a password put on the clipboard) drops it here.
    void locking();

public:
    // The edges of a window of the given size that a press at pos grabs for resizing.
    static Qt::Edges ResizeEdgesAt(const QSize& size, const QPoint& pos);
    // Width of the frame around the content that resizes the window.
    static constexpr int FrameWidth = 3;

    // The welcome page inside the window at its designed size, which the picture fills, and
    // where lbWelcome sits on it there.
    static constexpr QSize WelcomePageDesignSize{864, 418};
    static constexpr QPoint WelcomeLabelPlace{248, 128};
    // Where the welcome picture is drawn on a welcome page of the given size: whole, in its
    // proportions at the designed size, as large as the page allows and centred. The bands
    // beside it continue the picture's edges.
    static QRect WelcomePictureRect(const QSize& page);
    // The welcome picture's file for a screen of this scale: the double-size one when it scales
    // up, so the picture stays sharp.
    static QImage WelcomePicture(qreal ratio);

    // Bounds as designed, the defaults of the settings file.
    QRect DesignBounds() const { return designBounds_; }
    // Whether a user is logged in (and the program not locked).
    bool IsLogin() const { return loggedIn_; }
    // The strip along the top (with the page buttons) by which the window is dragged.
    QWidget* dragStrip() const;

    // Handler names of the window's design, kept so they can be found; each only forwards.
    void RzBitBtn1Click(QAbstractButton* sender) { showPage(sender); }

signals:
    // The window has closed (by any route): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Fits the welcome page to its size: the picture, the welcome text on it, the login form
    // in the middle.
    void layoutWelcomePage(const QSize& page);
    // Maximises the window, or brings it back to its size before (double click on the strip).
    void toggleMaximized();
    // Places the window where it was designed and hides it until the start sequence shows it.
    void startHidden();
    // Saves the settings and the data before the window closes. False when the data could not
    // be saved: the window then stays open.
    bool saveBeforeClose();
    // Press, move and release on the drag strip move the window; true when the event was used.
    bool dragByStrip(QMouseEvent* event);
    // Handler names of the window's design, kept so they can be found; each only forwards.
    void FormCreate() { startHidden(); }
    bool FormClose() { return saveBeforeClose(); }
    bool WinMouseDown(QMouseEvent* event) { return dragByStrip(event); }
    void setupLook();
    void updateClock();
    void colourPageButtons(int pageIndex);
    void reportStartFailure(const QString& message);
    bool openDatabase();
    bool unlockDataFile();
    void endStart(int status);
    void closeNoteViewers();

    AppPaths files_;
    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<TWakeThreads> wakeThreads_;
    TAcctInfoPage* acctPage_ = nullptr;
    TSetPage* setPage_ = nullptr;
    TRequestServer* requestServer_ = nullptr;
    TLockTriggers* lockTriggers_ = nullptr;
    QPointer<TLoginForm> loginForm_;
    QTimer* clock_ = nullptr;
    controls::ColumnLayout* gridLayout_ = nullptr;
    bool settingsLoaded_ = false;
    bool startFailed_ = false;
    int startStatus_ = -1;
    bool closingOnSignal_ = false;
    QRect designBounds_;
    bool loggedIn_ = false;
    bool lockAsking_ = false;
    // Dragging by the top strip where the window system cannot move the window itself.
    bool dragging_ = false;
    bool pressedOnStrip_ = false;
    QPoint pressPos_;
    QPoint dragOffset_;
    QImage welcomeSource_;  // the welcome picture's file for the scale welcomeRatio_
    qreal welcomeRatio_ = 0;
};
