#pragma once

#include "forms/uFrmComm.h"

// The empty layer between the common base and the program's forms.
class TBaseForm : public TCommForm {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {})
        : TCommForm(parent, flags) {
        setWindowTitle(QStringLiteral("BaseForm"));
    }
};
