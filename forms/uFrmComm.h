#pragma once

#include <QWidget>

// Common base of the program's own windows: the button-face background and the 宋体 15 px font,
// and the request events (run a callback, browse an address, copy-data message box).
// (Request events are added with the message helpers.)
class TCommForm : public QWidget {
    Q_OBJECT
public:
    explicit TCommForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
