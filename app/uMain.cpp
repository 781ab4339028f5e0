#include "app/uMain.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include "app/clipboardsettings.h"
#include "app/delayproc.h"
#include "app/locktriggers.h"
#include "app/mainkeys.h"
#include "app/wndsettings.h"
#include "controls/dbgrideh.h"
#include "controls/modalprompt.h"
#include "dal/dberror.h"
#include "data/filekey.h"
#include "data/uDataModule.h"
#include "forms/clipboardguard.h"
#include "forms/errorreport.h"
#include "forms/pubfunc.h"
#include "forms/requestserver.h"
#include "forms/uAbout.h"
#include "forms/uLogin.h"
#include "forms/uPassphrase.h"
#include "forms/uShowMemo.h"
#include "forms/webviewers.h"
#include "pages/acctinfopage.h"
#include "pages/setpage.h"
#include "ui_uMain.h"

namespace {
// The window as designed; the form file sizes it, the position is set here because a
// top-level form's designed position is not applied by the form loader.
constexpr QPoint kDesignedPosition(192, 132);

const QColor kActiveCaption(0xFF, 0x00, 0xFF);
const QColor kOtherCaption(0, 0, 0);
const QColor kButtonFace(225, 244, 250);
const QColor kWelcomeColour(0, 0, 128);
// The sizing frame of the caption-less window: a thin edge that shows where to grab it.
const QColor kFrameColour(0xB4, 0xC8, 0xDC);
const QColor kFrameEdgeColour(0x6E, 0x8C, 0xAA);

// 楷体 is rarely installed on Linux; a Kai-style face, then any CJK face stands in for it.
QFont KaiFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("楷体"), QStringLiteral("KaiTi"),
                      QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixelSize);
    return font;
}
}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(Paths(), parent) {}

TMainForm::TMainForm(const AppPaths& files, QWidget* parent)
    : TBaseForm(parent, Qt::Window | Qt::FramelessWindowHint),
      files_(files),
      ui(new Ui::TMainForm) {
    ui->setupUi(this);
    setMainForm(this);  // warnings are shown over this window from now on
    setupLook();

    acctPage_ = new TAcctInfoPage(ui->TabSheet2);
    ui->TabSheet2->layout()->addWidget(acctPage_);
    setPage_ = new TSetPage(ui->TabSheet3);
    ui->TabSheet3->layout()->addWidget(setPage_);
    acctPage_->setSettingsFile(files_.CfgFile);
    setPage_->setSettingsFile(files_.CfgFile);
    gridLayout_ = acctPage_->grid();
    connect(acctPage_, &TAcctInfoPage::statusTextChanged, ui->RzStatusPane1, &QLabel::setText);
    connect(acctPage_, &TAcctInfoPage::wantsToBeShown, this, [this] {
        ui->pgMain->setCurrentWidget(ui->TabSheet2);
        colourPageButtons(ui->pgMain->currentIndex());
    });

    for (QToolButton* button : {ui->btnWelcome, ui->btnAcctInfo, ui->btnSet})
        connect(button, &QToolButton::clicked, this, [this, button] { showPage(button); });
    new TMainKeys(this, ui->pgMain, {ui->btnWelcome, ui->btnAcctInfo, ui->btnSet});
    dragStrip()->installEventFilter(this);
    ui->TabSheet1->installEventFilter(this);
    connect(ui->btnAbout, &QToolButton::clicked, this, &TMainForm::ShowAbout);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TMainForm::ShowAbout);

    // Copy-data requests of other programs of this user. While another copy of the program
    // holds the socket, this one simply does without.
    requestServer_ = new TRequestServer(this, this);
    requestServer_->listen();

    lockTriggers_ = new TLockTriggers(this);
    connect(lockTriggers_, &TLockTriggers::lockRequested, this, [this] { Lock(); });

    startHidden();
}

TMainForm::~TMainForm() = default;

void TMainForm::setupLook() {
    ui->RzStatusBar1->addWidget(ui->RzClockStatus1);
    ui->RzStatusBar1->addWidget(ui->RzStatusPane1, 1);
    // The path is shown as it is, whatever characters its folders' names hold.
    ui->RzStatusPane1->setToolTip(
        Qt::convertFromPlainText(tr("数据文件：%1").arg(files_.DataFile), Qt::WhiteSpaceNoWrap));
    clock_ = new QTimer(this);
    connect(clock_, &QTimer::timeout, this, [this] { updateClock(); });
    clock_->start(1000);
    updateClock();

    for (QToolButton* button : {ui->btnWelcome, ui->btnAcctInfo, ui->btnSet}) {
        button->setFont(SongFont(17));
        QPalette look = button->palette();
        look.setColor(QPalette::Button, kButtonFace);
        button->setPalette(look);
    }
    colourPageButtons(0);

    ui->lbWelcome->setFont(KaiFont(27));
    QPalette welcome = ui->lbWelcome->palette();
    welcome.setColor(QPalette::WindowText, kWelcomeColour);
    ui->lbWelcome->setPalette(welcome);
    ui->lbWelcome->setForegroundRole(QPalette::WindowText);
    // It shows the user's name as typed: never read as markup.
    ui->lbWelcome->setTextFormat(Qt::PlainText);
    ui->lbWelcome->hide();
    // The picture keeps its proportions at any size (see layoutWelcomePage).

    // The thin frame around the content is the sizing frame of this caption-less window.
    setMouseTracking(true);
}

void TMainForm::startHidden() {
    move(kDesignedPosition);
    designBounds_ = geometry();

    // Hidden start: nothing shows until the start sequence has placed the window.
    setGeometry(x(), -9999, 1, 1);

    DelayCallMethod(QString(), 0.002, false, 1, this,
                    [this](const QString& param) { StartUp(param); });

    wakeThreads_ = std::make_unique<TWakeThreads>();
}

void TMainForm::StartUp(const QString& /*param*/) {
    // The platform shows this caption as the program's title (taskbar, window list). It is not
    // made the application's display name: Qt would append that to every other window's caption.
    setWindowTitle(
        QStringLiteral("%1 V%2").arg(QStringLiteral("Quillbox"), QStringLiteral(QUILLBOX_VERSION)));
    ui->pgMain->setCurrentIndex(0);
    ui->pgMain->tabBar()->hide();

    if (DM) {
        if (!openDatabase()) return;
    } else {
        // Only a test of the window shell alone gets here: no data, so nobody can log in.
        qWarning("TMainForm: started without a data module");
    }

    LoadSettings();
    show();
    raise();
    activateWindow();

    loggedIn_ = false;
    if (DM) {
        loginForm_ =
            TLoginForm::ShowLogin(ui->TabSheet1, [this](const QString& text) { LoginDone(text); });
        DM->SetShowPwd(false);
    }
    // The desktop's lock is heard once the window is up; asking the system bus takes a moment.
    lockTriggers_->listenToDesktop();
}

bool TMainForm::Lock() {
    if (!loggedIn_ || !DM) return true;
    // While the question of a failed save waits for its answer, the idle time, the desktop and
    // Ctrl+L may ask again; one question at a time.
    if (lockAsking_) return false;
    // A note viewer hands its text to its row as it closes; the save below takes the cell
    // editors' text as closing the window does.
    closeNoteViewers();
    bool discard = false;
    lockAsking_ = true;
    const bool saved =
        SaveEditsOrConfirmDiscard(tr("仍然锁定吗？尚未保存的修改将会丢失。"), &discard);
    lockAsking_ = false;
    // Kept: the program stays open with every edit, whatever asked for the lock.
    if (!saved) return false;

    const QString lockedUser = DM->UserName;
    FreeWebViewers();
    // Forgetting the user drops whatever is unsaved; after a failed save that is what the
    // user chose.
    DM->Logout();
    acctPage_->ClearPage();
    emit locking();

    loggedIn_ = false;
    ui->pgMain->setCurrentIndex(0);
    colourPageButtons(0);
    ui->lbWelcome->hide();
    // The old login form was only hidden after its login; the new one replaces it.
    if (loginForm_) loginForm_->deleteLater();
    loginForm_ = TLoginForm::ShowUnlock(
        ui->TabSheet1, [this](const QString& text) { LoginDone(text); }, lockedUser);
    return true;
}

TLoginForm* TMainForm::loginForm() const {
    return loginForm_;
}

void TMainForm::closeNoteViewers() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* memo = qobject_cast<TShowMemoForm*>(window); memo && memo->isVisible())
            memo->close();
}

bool TMainForm::openDatabase() {
    try {
        DM->OpenDatabase(files_.DataFile);
        return true;
    } catch (const dal::DbError& error) {
        // A file that the built-in key does not open may be one with a passphrase.
        if (error.code() != SQLITE_NOTADB || !filekey::MayHavePassphrase(files_.DataFile)) {
            reportStartFailure(ErrorText(error));
            return false;
        }
    } catch (const std::exception& error) {
        reportStartFailure(ErrorText(error));
        return false;
    }
    return unlockDataFile();
}

// Asks for the file's passphrase, before the window shows. Nothing is written to the file until
// a passphrase opens it.
bool TMainForm::unlockDataFile() {
    const QByteArray salt = filekey::ReadSalt(files_.DataFile);
    QString prompt = tr("数据文件已设口令，请输入口令：");
    for (int attempt = 1; attempt <= PassphraseTries; ++attempt) {
        QString passphrase;
        if (!TPassphraseForm::Ask(nullptr, prompt, &passphrase)) {
            endStart(0);
            return false;
        }
        try {
            DM->SetFileKey(filekey::PassphraseKey(passphrase, salt));
            passphrase.fill(QLatin1Char(' '));
            DM->OpenDatabase(files_.DataFile);
            return true;
        } catch (const dal::DbError& error) {
            DM->SetFileKey(QByteArray());
            if (error.code() != SQLITE_NOTADB) {
                reportStartFailure(ErrorText(error));
                return false;
            }
        }
        prompt = tr("口令不对，请重新输入（还可以再试 %1 次）：").arg(PassphraseTries - attempt);
    }
    startFailed_ = true;
    ShowErrorReport(
        tr("口令连续 %1 次不对，程序将退出。\n数据文件未作任何改动。").arg(PassphraseTries));
    endStart(1);
    return false;
}

void TMainForm::endStart(int status) {
    startStatus_ = status;
    // The event loop has not shown the window yet; ending it ends the program.
    QCoreApplication::exit(status);
}

void TMainForm::reportStartFailure(const QString& message) {
    startFailed_ = true;
    ShowErrorReport(tr("无法打开数据库文件 %1：\n%2\n\n文件未作任何改动，程序将退出。")
                        .arg(files_.DataFile, message));
    endStart(1);
}

void TMainForm::LoginDone(const QString& Text) {
    loggedIn_ = true;
    ShowTipMsg(Text);
    ui->btnAcctInfo->click();
    // The keyboard goes on where the work is: the accounts page.
    TMainKeys::focusFirstIn(ui->pgMain->currentWidget());
    ui->lbWelcome->setText(tr("%1的专用Quillbox").arg(DM->UserName));
    ui->lbWelcome->adjustSize();
    layoutWelcomePage(ui->TabSheet1->size());
    ui->lbWelcome->show();
}

void TMainForm::showPage(QAbstractButton* button) {
    if (!loggedIn_) {
        ShowWarnMsg(tr("请先登录！"));
        return;
    }
    ui->pgMain->setCurrentIndex(button->property("Tag").toInt());
    const int page = ui->pgMain->currentIndex();
    colourPageButtons(page);
    RunReportingErrors([this, page] {
        if (page == 1) acctPage_->EnterPage();
        if (page == 2) setPage_->EnterPage();  // re-reads the categories
    });
}

QWidget* TMainForm::dragStrip() const {
    return ui->RzPanel1;
}

void TMainForm::ShowAbout() {
    TAboutForm::ShowAbout(files_.DataFile, this);
}

void TMainForm::colourPageButtons(int pageIndex) {
    QToolButton* const buttons[] = {ui->btnWelcome, ui->btnAcctInfo, ui->btnSet};
    if (pageIndex < 0 || pageIndex > 2) return;
    for (int i = 0; i < 3; ++i) {
        QPalette look = buttons[i]->palette();
        look.setColor(QPalette::ButtonText, i == pageIndex ? kActiveCaption : kOtherCaption);
        buttons[i]->setPalette(look);
    }
}

void TMainForm::updateClock() {
    ui->RzClockStatus1->setText(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TMainForm::LoadSettings() {
    WindowSettings(files_.CfgFile, this, gridLayout_, designBounds_).load();
    lockTriggers_->setIdleTimeout(
        std::chrono::minutes(TLockTriggers::ReadIdleMinutes(files_.CfgFile)));
    acctPage_->clipboardGuard()->setClearDelay(
        ClipboardSettings::readClearSeconds(files_.CfgFile, TClipboardGuard::DefaultClearSeconds));
    settingsLoaded_ = true;
}

void TMainForm::SaveSettings() {
    // A window that was never placed would write its hidden one-pixel bounds over the user's.
    if (!settingsLoaded_) return;
    // Until the accounts grid has shown its fields (a close before the first login) its widths
    // are placeholders that would replace the user's, or the designed ones, for good: the stored
    // grid layout is then left as it is.
    controls::ColumnLayout* grid =
        gridLayout_ && gridLayout_->layoutKnown() ? gridLayout_ : nullptr;
    if (WindowSettings(files_.CfgFile, this, grid, designBounds_).save())
        ClipboardSettings::writeDefault(files_.CfgFile, TClipboardGuard::DefaultClearSeconds);
    TLockTriggers::WriteIdleMinutes(
        files_.CfgFile,
        int(std::chrono::duration_cast<std::chrono::minutes>(lockTriggers_->idleTimeout())
                .count()));
}

bool TMainForm::saveBeforeClose() {
    SaveSettings();  // never throws: a settings file that cannot be written must not stop this
    if (!DM) return true;
    if (closingOnSignal_) {
        // A failed save (another copy changed the same rows, a full disk) keeps every typed
        // change in memory; the window stays open so the user can try again.
        if (setPage_ && !setPage_->SavePendingEdits()) return false;
        return RunReportingErrors([] { DM->CloseDatabase(); });
    }
    bool discard = false;
    if (!SaveEditsOrConfirmDiscard(tr("仍然关闭窗口吗？尚未保存的修改将会丢失。"), &discard))
        return false;
    return RunReportingErrors([discard] {
        if (discard)
            DM->CloseDatabaseDiscarding();
        else
            DM->CloseDatabase();
    });
}

bool TMainForm::SaveEditsOrConfirmDiscard(const QString& question, bool* discard) {
    *discard = false;
    if (!DM) return true;
    // The user can still go back to a row the save would leave out (text but no user).
    if (loggedIn_ && !acctPage_->confirmDroppedRows()) return false;
    QString failure;
    if (setPage_ && !setPage_->SavePendingEdits()) {
        // The settings page has told why (a name is missing).
        failure = tr("设置页上的修改未能保存。");
    } else {
        try {
            DM->SaveData();
            return true;
        } catch (const std::exception& error) {
            failure = ErrorText(error);
        }
    }
    controls::PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.caption = tr("警告");
    request.text = failure + QStringLiteral("\n\n") + question;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    if (controls::showPrompt(this, request) != QMessageBox::Yes) return false;
    *discard = true;
    return true;
}

bool TMainForm::CloseOnSignal() {
    closingOnSignal_ = true;
    const bool closed = close();
    closingOnSignal_ = false;
    return closed;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!saveBeforeClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The viewers have no parent window; they end with this one, and so does the program.
    CloseWebViewers();
    emit closed();
}

// Dragging the window by its top strip. Presses on the page buttons never reach the strip. The
// move starts once the mouse has moved a little, so a click or a double click stays one.
bool TMainForm::dragByStrip(QMouseEvent* event) {
    const QPoint at = event->globalPosition().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (event->button() != Qt::LeftButton) return false;
            pressedOnStrip_ = true;
            pressPos_ = at;
            dragOffset_ = at - pos();
            return true;
        case QEvent::MouseMove:
            if (dragging_) {
                move(at - dragOffset_);
                return true;
            }
            if (!pressedOnStrip_) return false;
            if ((at - pressPos_).manhattanLength() < QApplication::startDragDistance()) return true;
            pressedOnStrip_ = false;
            if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) return true;
            // Without a window manager that moves windows, follow the mouse here.
            dragging_ = true;
            move(at - dragOffset_);
            return true;
        case QEvent::MouseButtonRelease:
            pressedOnStrip_ = false;
            if (!dragging_) return false;
            dragging_ = false;
            return true;
        case QEvent::MouseButtonDblClick:
            if (event->button() != Qt::LeftButton) return false;
            pressedOnStrip_ = false;
            toggleMaximized();
            return true;
        default:
            return false;
    }
}

void TMainForm::toggleMaximized() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

QImage TMainForm::WelcomePicture(qreal ratio) {
    return QImage(ratio > 1 ? QStringLiteral(":/images/welcome@2x.jpg")
                            : QStringLiteral(":/images/welcome.jpg"));
}

QRect TMainForm::WelcomePictureRect(const QSize& page) {
    if (page.isEmpty()) return {};
    QSize size = WelcomePageDesignSize;
    size.scale(page, Qt::KeepAspectRatio);
    return QRect(QPoint((page.width() - size.width()) / 2, (page.height() - size.height()) / 2),
                 size);
}

namespace {
// The average colour of a row of pixels.
QColor averageOfRow(const QImage& image, int y) {
    qint64 r = 0, g = 0, b = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        r += qRed(pixel);
        g += qGreen(pixel);
        b += qBlue(pixel);
    }
    const int n = qMax(1, image.width());
    return QColor(int(r / n), int(g / n), int(b / n));
}
}  // namespace

void TMainForm::layoutWelcomePage(const QSize& page) {
    const QRect picture = WelcomePictureRect(page);
    if (picture.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // Read once per scale: a resize by the mouse lays the page out many times.
    if (welcomeRatio_ != ratio) {
        welcomeSource_ = WelcomePicture(ratio);
        welcomeRatio_ = ratio;
    }
    const QImage& source = welcomeSource_;
    if (!source.isNull()) {
        // Drawn in device pixels, from the double-size file on a screen that scales up.
        const QImage scaled =
            source.scaled(picture.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        QImage canvas((QSizeF(page) * ratio).toSize(), QImage::Format_RGB32);
        const QRect at(QPointF(QPointF(picture.topLeft()) * ratio).toPoint(), scaled.size());
        QPainter painter(&canvas);
        // Above and below: the colour of the picture's top and bottom rows; left and right: its
        // edge columns drawn out, which carries its gradient on.
        painter.fillRect(QRect(0, 0, canvas.width(), at.top()), averageOfRow(scaled, 0));
        painter.fillRect(QRect(0, at.bottom() + 1, canvas.width(), canvas.height()),
                         averageOfRow(scaled, scaled.height() - 1));
        painter.drawImage(QRect(0, at.top(), at.left(), at.height()), scaled,
                          QRect(0, 0, 1, scaled.height()));
        painter.drawImage(QRect(at.right() + 1, at.top(), canvas.width(), at.height()), scaled,
                          QRect(scaled.width() - 1, 0, 1, scaled.height()));
        painter.drawImage(at.topLeft(), scaled);
        painter.end();
        QPixmap shown = QPixmap::fromImage(canvas);
        shown.setDevicePixelRatio(ratio);
        ui->Image1->setPixmap(shown);
    }
    const qreal scale = qreal(picture.width()) / WelcomePageDesignSize.width();
    ui->lbWelcome->move(picture.topLeft() + (QPointF(WelcomeLabelPlace) * scale).toPoint());
    if (loginForm_)
        loginForm_->move((page.width() - loginForm_->width()) / 2,
                         (page.height() - loginForm_->height()) / 2);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dragStrip()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                if (dragByStrip(static_cast<QMouseEvent*>(event))) return true;
                break;
            default:
                break;
        }
    }
    if (watched == ui->TabSheet1 && event->type() == QEvent::Resize)
        layoutWelcomePage(static_cast<QResizeEvent*>(event)->size());
    return TBaseForm::eventFilter(watched, event);
}

Qt::Edges TMainForm::ResizeEdgesAt(const QSize& size, const QPoint& pos) {
    // The corners are grabbed a little further in, so they are easy to hit.
    constexpr int corner = FrameWidth * 4;
    Qt::Edges edges;
    const bool nearLeft = pos.x() < FrameWidth;
    const bool nearRight = pos.x() >= size.width() - FrameWidth;
    const bool nearTop = pos.y() < FrameWidth;
    const bool nearBottom = pos.y() >= size.height() - FrameWidth;
    if (nearLeft || ((nearTop || nearBottom) && pos.x() < corner)) edges |= Qt::LeftEdge;
    if (nearRight || ((nearTop || nearBottom) && pos.x() >= size.width() - corner))
        edges |= Qt::RightEdge;
    if (nearTop || ((nearLeft || nearRight) && pos.y() < corner)) edges |= Qt::TopEdge;
    if (nearBottom || ((nearLeft || nearRight) && pos.y() >= size.height() - corner))
        edges |= Qt::BottomEdge;
    return edges;
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    const Qt::Edges edges =
        isMaximized() ? Qt::Edges() : ResizeEdgesAt(size(), event->position().toPoint());
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        event->accept();
        return;
    }
    TBaseForm::mousePressEvent(event);
}

void TMainForm::mouseMoveEvent(QMouseEvent* event) {
    const Qt::Edges edges =
        isMaximized() ? Qt::Edges() : ResizeEdgesAt(size(), event->position().toPoint());
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    TBaseForm::mouseMoveEvent(event);
}

void TMainForm::paintEvent(QPaintEvent* event) {
    TBaseForm::paintEvent(event);
    if (isMaximized()) return;
    QPainter painter(this);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
    QRegion frame = QRegion(outer).subtracted(QRegion(inner));
    painter.setClipRegion(frame);
    painter.fillRect(outer, kFrameColour);
    painter.setPen(kFrameEdgeColour);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
}
