#include "forms/pubfunc.h"

#include <QCoreApplication>

#include "forms/uDelayMsg.h"
#include "forms/uFrmComm.h"

TPubFunc* PubFunc = nullptr;

TPubFunc::TPubFunc() : msgForm_(std::make_unique<TDelayMsgForm>()) {}

TPubFunc::~TPubFunc() = default;

void TPubFunc::ShowMsgBox(const QString& text, int kind) {
    ShowKindMsgBox(text, kind);
}

void TPubFunc::ShowWarning(const QString& text) {
    if (TCommForm* mainForm = TCommForm::mainForm())
        SendCopyData(mainForm, text, 2);
    else
        ShowMsgBox(text, 2);
}

void TPubFunc::SendCopyData(TCommForm* target, const QString& text, int id) {
    if (!target) return;
    // The request is on the stack, so its bytes are released however the receiver returns.
    TCopyDataEvent request(static_cast<quint32>(id), EncodeCopyDataText(text));
    QCoreApplication::sendEvent(target, &request);
}

void TPubFunc::ShowTip(const QString& text, double seconds) {
    if (msgForm_) msgForm_->ShowMsg(text, seconds);
}

TDelayMsgForm* TPubFunc::MsgForm() const {
    return msgForm_.get();
}

void CreatePubFunc() {
    if (!PubFunc) PubFunc = new TPubFunc;
}

void FreePubFunc() {
    // Cleared first, so nothing run while the notice window goes away reaches a dying object.
    TPubFunc* instance = PubFunc;
    PubFunc = nullptr;
    delete instance;
}

void ShowWarnMsg(const QString& text) {
    if (PubFunc)
        PubFunc->ShowWarning(text);
    else
        ShowKindMsgBox(text, 2);
}

void ShowTipMsg(const QString& text) {
    if (PubFunc) PubFunc->ShowTip(text, 1.5);
}
