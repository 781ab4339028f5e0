#pragma once

#include "forms/uFrmComm.h"

// The base of the program's forms: the common base's look and request events under the
// caption "BaseForm" (each form sets its own caption).
class TBaseForm : public TCommForm {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {})
        : TCommForm(parent, flags) {
        setWindowTitle(QStringLiteral("BaseForm"));
    }
};
