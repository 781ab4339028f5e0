#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QFrame;
class QLabel;

namespace Ui {
class DelayMsgForm;
}

// The borderless notice that fades in over the main window, stays a given time and fades out.
// It stays above other windows, never takes the focus, and a mouse press dismisses it early.
class TDelayMsgForm : public QWidget {
    Q_OBJECT
public:
    explicit TDelayMsgForm(QWidget* parent = nullptr);
    ~TDelayMsgForm() override;

    // Shows text for the given seconds, then fades out. Processes pending events once, so the
    // notice has painted when this returns.
    void ShowMsg(const QString& text, double seconds);
    // Begins fading out now.
    void FadeOut();

    int alpha() const { return alpha_; }
    bool fadingIn() const { return fadingIn_; }
    QTimer* transparentTimer() const { return tmTransparent_; }
    QTimer* hideTimer() const { return tmHide_; }
    QFrame* panel() const;
    QLabel* label() const;

    // One fade step; the transparency timer calls it every 15 ms.
    void fadeStep();
    // End of the display time: the fade-out begins.
    void endDisplay();

    // Handler names of the form's design, kept so they can be found; each only forwards.
    void tmTransparentTimer() { fadeStep(); }
    void tmHideTimer() { endDisplay(); }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTipPanel();
    void setAlpha(int alpha);
    QPoint showingPosition() const;

    std::unique_ptr<Ui::DelayMsgForm> ui_;
    QTimer* tmTransparent_;
    QTimer* tmHide_;
    QPointer<QWidget> activeBeforeShow_;
    int alpha_ = 255;
    bool fadingIn_ = false;
};
