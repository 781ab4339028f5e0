/*
 * A frameless, always-on-top notice that never takes focus. ShowMsg centres it, sets the text and
 * starts two timers: the hide timer measures the display time and then calls endDisplay, which
 * starts the fade-out, while the transparency timer steps the opacity every 15 ms in the direction
 * fadingIn_ gives. A mouse press on the form, its panel or its label starts the fade-out early.
 * The fade-out hides the window once it is nearly transparent.
 */
#include "forms/uDelayMsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <algorithm>

#include "forms/timerinterval.h"
#include "forms/uFrmComm.h"
#include "ui_uDelayMsg.h"

namespace {
constexpr int kFadeStep = 15;
constexpr int kFadeTickMs = 15;
constexpr int kFirstAlpha = 160;
// Fade-in from kFirstAlpha goes 160, 175, …, 235, 250, so it stops on the seventh tick, about 105
// ms after showing.
constexpr int kFullAlpha = 240;  // at or above it the fade-in stops (the last step gives 250)
// From a full 250 the fade-out takes 16 steps down to 10 and hides on the 17th tick, about a
// quarter of a second.
constexpr int kLastAlpha = 15;   // at or below it the fade-out hides the notice
constexpr qreal kCornerRadius = 12.5;

const QColor kPanelColour(171, 215, 203);
const QColor kTextColour(24, 81, 51);
}  // namespace

TDelayMsgForm::TDelayMsgForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      ui_(std::make_unique<Ui::DelayMsgForm>()),
      tmTransparent_(new QTimer(this)),
      tmHide_(new QTimer(this)) {
    ui_->setupUi(this);
    // Together with the focus-refusing window flags, this keeps keyboard focus in the window the
    // user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(SongFont(15));

    tmTransparent_->setObjectName(QStringLiteral("tmTransparent"));
    tmTransparent_->setInterval(kFadeTickMs);
    connect(tmTransparent_, &QTimer::timeout, this, &TDelayMsgForm::fadeStep);
    tmHide_->setObjectName(QStringLiteral("tmHide"));
    // ShowMsg starts this timer with the display time, replacing this interval.
    tmHide_->setInterval(kFadeTickMs);
    tmHide_->setTimerType(Qt::PreciseTimer);  // a coarse timer may end a 1.5 s notice 75 ms late
    connect(tmHide_, &QTimer::timeout, this, &TDelayMsgForm::endDisplay);

    BuildTipPanel();
    hide();
}

TDelayMsgForm::~TDelayMsgForm() = default;

QFrame* TDelayMsgForm::panel() const {
    return ui_->panelTipMsg;
}

QLabel* TDelayMsgForm::label() const {
    return ui_->lblTipMsg;
}

void TDelayMsgForm::BuildTipPanel() {
    QFrame* tipPanel = ui_->panelTipMsg;
    QPalette panelPalette = tipPanel->palette();
    panelPalette.setColor(QPalette::Window, kPanelColour);
    tipPanel->setPalette(panelPalette);
    tipPanel->setAutoFillBackground(true);
    tipPanel->setFixedSize(400, 100);

    // Fixed sizes and plain text: a long text is cut at the panel's edges instead of growing
    // the notice, and a caller's text is never read as markup.
    QLabel* tipLabel = ui_->lblTipMsg;
    QFont labelFont = SongFont(15);
    labelFont.setPointSize(12);
    labelFont.setBold(true);
    tipLabel->setFont(labelFont);
    QPalette labelPalette = tipLabel->palette();
    labelPalette.setColor(QPalette::WindowText, kTextColour);
    tipLabel->setPalette(labelPalette);
    tipLabel->setTextFormat(Qt::PlainText);
    tipLabel->setAlignment(Qt::AlignCenter);
    tipLabel->setWordWrap(true);
    tipLabel->setGeometry(0, 0, tipPanel->width(), tipPanel->height());
    tipLabel->setFixedSize(tipPanel->size());

    // A press on either child dismisses the notice too; see eventFilter.
    tipPanel->installEventFilter(this);
    tipLabel->installEventFilter(this);
    tipPanel->hide();
    // The form is exactly the panel's size, so the centring in ShowMsg puts the panel at the
    // form's origin.
    setFixedSize(tipPanel->size());
}

// Centres on the main window's frame, or on the primary screen without one, and clamps to 0: a
// 400×100 notice over an 870×500 window at (100, 100) lands at (335, 300); with neither area it
// lands at (0, 0).
QPoint TDelayMsgForm::showingPosition() const {
    QRect area;
    if (const TCommForm* mainForm = TCommForm::mainForm())
        area = mainForm->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    const int left = area.left() + (area.width() - width()) / 2;
    const int top = area.top() + (area.height() - height()) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

void TDelayMsgForm::ShowMsg(const QString& text, double seconds) {
    move(showingPosition());

    QLabel* tipLabel = ui_->lblTipMsg;
    QFrame* tipPanel = ui_->panelTipMsg;
    tipLabel->setText(text);
    tipLabel->repaint();
    tipPanel->repaint();
    tipPanel->move((width() - tipPanel->width()) / 2, (height() - tipPanel->height()) / 2);
    tipPanel->show();

    // A countdown still running with the same interval goes on; otherwise it starts afresh.
    const int interval = DelayIntervalMs(seconds);
    if (!tmHide_->isActive() || tmHide_->interval() != interval) tmHide_->start(interval);

    // Each call restarts the fade-in from 160, even over a notice already visible or fading out.
    setAlpha(kFirstAlpha);
    fadingIn_ = true;
    if (!tmTransparent_->isActive()) tmTransparent_->start();

    // Some window systems (the offscreen one among them) activate every window shown, focus
    // hints or not; the window that was active gets the activation back.
    QWidget* active = QApplication::activeWindow();
    if (active != this) activeBeforeShow_ = active;
    show();
    QCoreApplication::processEvents();
}

void TDelayMsgForm::FadeOut() {
    fadingIn_ = false;
    if (!tmTransparent_->isActive()) tmTransparent_->start();
}

void TDelayMsgForm::fadeStep() {
    if (fadingIn_) {
        if (alpha_ >= kFullAlpha)
            tmTransparent_->stop();
        else
            setAlpha(alpha_ + kFadeStep);
    } else {
        if (alpha_ <= kLastAlpha) {
            tmTransparent_->stop();
            hide();
        } else {
            setAlpha(alpha_ - kFadeStep);
        }
    }
}

void TDelayMsgForm::endDisplay() {
    // The hide timer repeats, so it is stopped here to fire only once per display.
    tmHide_->stop();
    FadeOut();
}

// alpha_ mirrors the opacity on a 0–255 scale; 160 gives about 0.63.
void TDelayMsgForm::setAlpha(int alpha) {
    alpha_ = alpha;
    setWindowOpacity(alpha / 255.0);
}

void TDelayMsgForm::showEvent(QShowEvent* event) {
    QPainterPath shape;
    // The rounded mask is rebuilt from the current rectangle at each show.
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    QWidget::showEvent(event);
}

bool TDelayMsgForm::event(QEvent* event) {
    // Once the notice is activated anyway, activation goes back to the window recorded in ShowMsg,
    // if it still exists and is visible.
    if (event->type() == QEvent::WindowActivate && activeBeforeShow_ &&
        activeBeforeShow_->isVisible()) {
        activeBeforeShow_->activateWindow();
    }
    return QWidget::event(event);
}

void TDelayMsgForm::closeEvent(QCloseEvent* event) {
    tmTransparent_->stop();
    QWidget::closeEvent(event);
}

void TDelayMsgForm::mousePressEvent(QMouseEvent* event) {
    FadeOut();
    event->accept();
}

bool TDelayMsgForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == ui_->panelTipMsg || watched == ui_->lblTipMsg)) {
        FadeOut();
        // The press is consumed, so the child does not handle it further.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
