#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVector>

class QWidget;
namespace controls {
class ColumnLayout;
}
namespace ini {
class IniFile;
}

// The main window's part of cfg.ini: its bounds in section "Wnd" (Left, Top, Width, Height) and
// the accounts grid's column layout in section "grid" (one "grid.<field>=n,n,n,n,n,n,n,n,n"
// entry per column, position and width first, and a "(Default)" entry).
class WindowSettings {
public:
    // Sizes outside these limits are not a window anyone left on purpose.
    static constexpr int MinWidth = 100;
    static constexpr int MinHeight = 60;
    static constexpr int MaxExtent = 16384;
    // Coordinates beyond this are not on any screen and would overflow rectangle arithmetic.
    static constexpr int MaxCoordinate = 1000000;
    // The window has no title bar: it is dragged by its top strip, so enough of that strip must
    // lie on a screen for the user to reach it.
    static constexpr int DragStripHeight = 57;
    static constexpr int MinVisibleWidth = 64;
    static constexpr int MinVisibleHeight = 16;

    // grid may be null: the "grid" section is then neither read nor written.
    WindowSettings(QString iniPath, QWidget* window, controls::ColumnLayout* grid,
                   QRect designBounds);

    // Applies the stored bounds (each missing or malformed value takes the designed one, then
    // mended, see mendBounds) and the stored column positions and widths.
    void load() const;
    // Writes bounds and layout. On failure shows "Unable to write to <path>" and returns false;
    // never throws, so closing can go on to save the data.
    bool save() const noexcept;

    // Bounds as read, made usable: a width or height outside [MinWidth or MinHeight, MaxExtent]
    // takes the designed one; then, when screens are known and none of them shows
    // MinVisibleWidth x MinVisibleHeight of the window's top strip, the designed bounds are used.
    static QRect mendBounds(int left, int top, int width, int height, const QRect& design,
                            const QList<QRect>& screens);

    static void readGrid(const ini::IniFile& file, controls::ColumnLayout& grid);
    static void writeGrid(ini::IniFile& file, const controls::ColumnLayout& grid);

    static const QString WndSection;
    static const QString GridSection;

private:
    QString path_;
    QWidget* window_;
    controls::ColumnLayout* grid_;
    QRect design_;
};
