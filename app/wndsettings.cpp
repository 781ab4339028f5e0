/*
 * Keeps the main window's bounds and the grid's column layout in an ini file. load reads the file
 * once, mends the stored bounds against the screens' current available areas before applying them,
 * then reapplies the stored column placements in order of position. save starts from the file as
 * it now stands, rewrites the window keys and the whole grid section, remakes the folder and
 * writes the file; any failure ends in an error prompt, not an exception. A null window or grid
 * pointer skips that part in both directions.
 */
#include "app/wndsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "app/paths.h"
#include "controls/columnlayout.h"
#include "controls/modalprompt.h"
#include "ini/inifile.h"

const QString WindowSettings::WndSection = QStringLiteral("Wnd");
const QString WindowSettings::GridSection = QStringLiteral("grid");

namespace {

constexpr int kGridValueCount = 9;

// Gives "1,2,3" for {1,2,3} and an empty string for an empty vector.
QString joined(const QVector<int>& values) {
    QStringList parts;
    parts.reserve(values.size());
    for (int value : values) parts.append(QString::number(value));
    return parts.join(QLatin1Char(','));
}

// readGrid looks up the same "<layoutName>.<fieldName>" key that writeGrid writes, so a renamed
// field loses its stored entry.
QString columnKey(const controls::ColumnLayout& grid, int column) {
    return grid.layoutName() + QLatin1Char('.') + grid.layoutFieldName(column);
}

QList<QRect> availableScreenAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

}  // namespace

WindowSettings::WindowSettings(QString iniPath, QWidget* window, controls::ColumnLayout* grid,
                               QRect designBounds)
    : path_(std::move(iniPath)), window_(window), grid_(grid), design_(designBounds) {}

QRect WindowSettings::mendBounds(int left, int top, int width, int height, const QRect& design,
                                 const QList<QRect>& screens) {
    // For example, a stored width of 50 is below MinWidth 100 and becomes the designed width,
    // while 16384 itself is kept.
    if (width < MinWidth || width > MaxExtent) width = design.width();
    if (height < MinHeight || height > MaxExtent) height = design.height();
    // Widening to qint64 keeps std::abs defined for INT_MIN. Out-of-range coordinates give the
    // whole designed rectangle, which also drops a size that was valid.
    if (std::abs(qint64(left)) > MaxCoordinate || std::abs(qint64(top)) > MaxCoordinate)
        return design;
    const QRect bounds(left, top, width, height);
    if (screens.isEmpty()) return bounds;  // nothing to check against

    // Only the top strip of at most 57 pixels counts. A window at left -1000 with width 1040 shows
    // 40 pixels on a screen starting at x 0; that is below 64, so the designed bounds are used.
    const QRect strip(left, top, width, std::min(height, DragStripHeight));
    for (const QRect& screen : screens) {
        const QRect seen = strip.intersected(screen);
        if (seen.width() >= MinVisibleWidth && seen.height() >= MinVisibleHeight) return bounds;
    }
    return design;
}

void WindowSettings::readGrid(const ini::IniFile& file, controls::ColumnLayout& grid) {
    struct Placement {
        int column;
        int position;
        int width;
    };
    QVector<Placement> placements;
    for (int column = 0; column < grid.layoutColumnCount(); ++column) {
        const QString key = columnKey(grid, column);
        if (!file.hasKey(GridSection, key)) continue;  // keeps its designed place and width
        const QStringList values = file.readString(GridSection, key).split(QLatin1Char(','));
        if (values.size() < 2) continue;
        const auto position = ini::parseInteger(values[0]);
        const auto width = ini::parseInteger(values[1]);
        // Only the first two numbers are read; an entry whose position or width does not parse is
        // left out, and that column keeps its current place.
        if (!position || !width) continue;
        placements.append({column, *position, *width});
    }
    // Placing columns from the leftmost position onwards never disturbs the ones already
    // placed, whatever order the columns were designed in.
    std::stable_sort(
        placements.begin(), placements.end(),
        [](const Placement& a, const Placement& b) { return a.position < b.position; });
    for (const Placement& p : placements) grid.applyLayout(p.column, p.position, p.width);
}

void WindowSettings::writeGrid(ini::IniFile& file, const controls::ColumnLayout& grid) {
    // Erasing first drops entries for columns that no longer exist.
    file.eraseSection(GridSection);
    for (int column = 0; column < grid.layoutColumnCount(); ++column) {
        QVector<int> values = grid.layoutValues(column);
        // Shorter lists are padded with zeros and longer ones cut, so each entry has exactly
        // kGridValueCount numbers.
        values.resize(kGridValueCount);  // the entry always has nine numbers
        file.writeString(GridSection, columnKey(grid, column), joined(values));
    }
    file.writeString(GridSection, QStringLiteral("(Default)"), joined(grid.defaultLayoutValues()));
}

void WindowSettings::load() const {
    const ini::IniFile file = ini::IniFile::load(path_);
    if (window_) {
        const int left = file.readInteger(WndSection, QStringLiteral("Left"), design_.left());
        const int top = file.readInteger(WndSection, QStringLiteral("Top"), design_.top());
        const int width = file.readInteger(WndSection, QStringLiteral("Width"), design_.width());
        const int height = file.readInteger(WndSection, QStringLiteral("Height"), design_.height());
        // Screens are read at load time, so bounds left on a monitor that has since been unplugged
        // fall back to the design.
        window_->setGeometry(mendBounds(left, top, width, height, design_, availableScreenAreas()));
    }
    if (grid_) readGrid(file, *grid_);
}

bool WindowSettings::save() const noexcept {
    try {
        ini::IniFile file = ini::IniFile::load(path_);
        if (window_) {
            // A maximised window keeps the bounds it returns to.
            QRect bounds = window_->geometry();
            // If normalGeometry is empty, the current geometry is written even when the window is
            // maximised or full screen.
            if ((window_->isMaximized() || window_->isFullScreen()) &&
                !window_->normalGeometry().isEmpty())
                bounds = window_->normalGeometry();
            file.writeInteger(WndSection, QStringLiteral("Left"), bounds.left());
            file.writeInteger(WndSection, QStringLiteral("Top"), bounds.top());
            file.writeInteger(WndSection, QStringLiteral("Width"), bounds.width());
            file.writeInteger(WndSection, QStringLiteral("Height"), bounds.height());
        }
        if (grid_) writeGrid(file, *grid_);
        // The folder is made at start; make it again in case it went away since.
        MakePrivateFolder(QFileInfo(path_).absolutePath());
        // An empty path counts as a failed write and leads to the prompt.
        if (!path_.isEmpty() && file.save(path_)) return true;
    } catch (...) {
        // Reported below like any other failed write.
    }
    try {
        controls::PromptRequest request;
        request.icon = QMessageBox::Critical;
        request.caption = QCoreApplication::translate("WndSettings", "错误");
        request.text = QCoreApplication::translate("WndSettings", "Unable to write to %1")
                           .arg(QDir::toNativeSeparators(path_));
        // window_ may be null here, and then the prompt has no parent window.
        controls::showPrompt(window_, request);
    } catch (...) {
        // Nothing more can be done about the settings; closing goes on.
    }
    return false;
}
