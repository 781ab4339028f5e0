#pragma once

#include <QString>

// The box of a kind, shown directly and application-modal: 1 information "提示", 2 warning
// "警告", other kinds nothing. Below the form base and the message helpers, so both can use it.
void ShowKindMsgBox(const QString& text, int kind);
