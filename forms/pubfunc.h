#pragma once

#include <QString>
#include <memory>

#include "forms/msgbox.h"

class TDelayMsgForm;
class TCommForm;

// The one place through which the program tells the user something. Every box goes through
// controls::showPrompt, application-modal, and returns only when it has been closed.
class TPubFunc {
public:
    TPubFunc();
    ~TPubFunc();

    // Kind 1: information box "提示"; kind 2: warning box "警告"; other kinds: nothing.
    void ShowMsgBox(const QString& text, int kind);
    // A warning routed through the main window's copy-data request once it exists.
    void ShowWarning(const QString& text);
    // Sends text as a copy-data request of the given kind to a form and waits until handled.
    void SendCopyData(TCommForm* target, const QString& text, int id);
    // A fading notice for the given seconds.
    void ShowTip(const QString& text, double seconds);

    TDelayMsgForm* MsgForm() const;

private:
    std::unique_ptr<TDelayMsgForm> msgForm_;
};

extern TPubFunc* PubFunc;

// Unit start and end. The notice window is a widget, so CreatePubFunc needs the QApplication.
void CreatePubFunc();  // unit start
void FreePubFunc();    // unit end

// Modal warning "警告" (works before and after the main window exists, and without PubFunc).
void ShowWarnMsg(const QString& text);
// Fading notice for 1.5 seconds.
void ShowTipMsg(const QString& text);
