#include "forms/uFrmComm.h"

TCommForm::TCommForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
