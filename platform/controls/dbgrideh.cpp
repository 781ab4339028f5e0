#include "controls/dbgrideh.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "controls/focusexit.h"
#include "controls/griddelegate.h"
#include "controls/indicatorheader.h"
#include "controls/modalprompt.h"
#include "dal/dberror.h"
#include "dal/query.h"
#include "dal/querymodel.h"

namespace controls {
namespace {
constexpr int kMaxColumnWidth = 4000;
constexpr int kDefaultChars = 10;
constexpr int kCellPadding = 6;
constexpr int kEditButtonWidth = 18;
constexpr int kDropDownRows = 7;

QFont titleFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    return font;
}

class Counter {
public:
    explicit Counter(int& value) : value_(value) { ++value_; }
    ~Counter() { --value_; }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

private:
    int& value_;
};

}  // namespace

DBGridEh::DBGridEh(QWidget* parent) : QTableView(parent) {
    indicator_ = new IndicatorHeader(this);
    setVerticalHeader(indicator_);
    delegate_ = new GridDelegate(this);
    setItemDelegate(delegate_);

    horizontalHeader()->setFont(titleFont());
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);

    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    updateRowMetrics();

    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DBGridEh::onSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGridEh::onSectionResized);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, &DBGridEh::onFocusChanged);
    // Tab moves between cells, so Ctrl+Tab and Ctrl+Shift+Tab are the keys that leave the grid.
    addFocusExitKeys(this);
}

// The base destructor clears focus, which would call back into a grid that is already gone.
DBGridEh::~DBGridEh() {
    disconnect(focusConnection_);
}

// ---- data source and columns ----

void DBGridEh::setDataSource(dal::QueryModel* model) {
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, this, &DBGridEh::onModelReset);
    connect(model, &QAbstractItemModel::columnsInserted, this, &DBGridEh::onModelReset);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &DBGridEh::onModelReset);
    connect(model, &dal::QueryModel::currentRowChanged, this, &DBGridEh::followQueryRow);
    connect(model, &dal::QueryModel::editRefused, this, &DBGridEh::showError);
    // Saves and reloads of the query must not miss the text of a cell still being edited.
    if (dal::Query* q = model->query())
        connect(q, &dal::Query::updateRecordRequested, this, &DBGridEh::commitOpenEditor);
    onModelReset();
}

dal::QueryModel* DBGridEh::dataSource() const {
    return model_;
}

dal::Query* DBGridEh::query() const {
    return model_ ? model_->query() : nullptr;
}

void DBGridEh::setColumns(const QStringList& fieldNames) {
    columns_.clear();
    order_.clear();
    pins_.clear();
    pinOrder_.clear();
    for (const QString& name : fieldNames) addColumn(name);
    applyColumnsToView();
}

void DBGridEh::addColumn(const QString& fieldName) {
    if (fieldName.isEmpty() || indexOfColumn(fieldName) >= 0) return;
    Column column;
    column.field = fieldName;
    columns_.append(column);
    order_.append(columns_.size() - 1);
    applyColumnsToView();
}

QStringList DBGridEh::columnFields() const {
    QStringList names;
    for (const Column& column : columns_) names.append(column.field);
    return names;
}

QStringList DBGridEh::visibleFields() const {
    QStringList names;
    for (int column : order_) names.append(columns_[column].field);
    return names;
}

QString DBGridEh::fieldAtPosition(int position) const {
    if (position < 0 || position >= order_.size()) return {};
    return columns_[order_[position]].field;
}

int DBGridEh::positionOfField(const QString& fieldName) const {
    return order_.indexOf(indexOfColumn(fieldName));
}

int DBGridEh::widthOfField(const QString& fieldName) const {
    const int column = indexOfColumn(fieldName);
    return column < 0 ? -1 : effectiveWidth(column);
}

int DBGridEh::indexOfColumn(const QString& fieldName) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DBGridEh::modelColumnOf(const QString& fieldName) const {
    return model_ ? model_->fieldColumn(fieldName) : -1;
}

QString DBGridEh::fieldOfModelColumn(int modelColumn) const {
    const dal::Query* q = query();
    if (!q || modelColumn < 0 || modelColumn >= q->fieldCount()) return {};
    return q->field(modelColumn).name;
}

int DBGridEh::defaultWidth(const QString& fieldName) const {
    const dal::Query* q = query();
    const int index = q ? q->fieldIndex(fieldName) : -1;
    int chars = kDefaultChars;
    QString title = fieldName;
    if (index >= 0) {
        const dal::FieldDef& def = q->field(index);
        if (def.displayWidth > 0) chars = def.displayWidth;
        title = def.title();
    }
    // A character of display width is a digit's width, as in the classic grids; the average
    // width of a CJK fallback font would count full-width glyphs and double every column.
    const int byChars = chars * fontMetrics().horizontalAdvance(QLatin1Char('0')) + kCellPadding;
    if (index >= 0 && q->field(index).displayWidth > 0) return byChars;
    // Without a display width, at least the title and a formatted value (a date) fit.
    int width = qMax(byChars, QFontMetrics(titleFont()).horizontalAdvance(title) + kCellPadding);
    if (index >= 0 && !q->field(index).displayFormat.isEmpty()) {
        QString sample = q->field(index).displayFormat;
        for (QChar& c : sample)
            if (c.isLetter()) c = QChar('0');
        width = qMax(width, fontMetrics().horizontalAdvance(sample) + 2 * kCellPadding);
    }
    return width;
}

int DBGridEh::effectiveWidth(int column) const {
    const Column& c = columns_[column];
    return c.width > 0 ? c.width : defaultWidth(c.field);
}

QVector<int> DBGridEh::visibleModelColumns() const {
    QVector<int> result;
    for (int column : order_) {
        const int mc = modelColumnOf(columns_[column].field);
        if (mc >= 0) result.append(mc);
    }
    return result;
}

void DBGridEh::applyColumnsToView() {
    if (!model_) return;
    const int count = model_->columnCount();
    if (columns_.isEmpty() && count > 0) {
        // Nothing configured: every field, in query order.
        for (int c = 0; c < count; ++c) {
            Column column;
            column.field = fieldOfModelColumn(c);
            columns_.append(column);
            order_.append(c);
        }
    }
    syncing_ = true;
    QHeaderView* header = horizontalHeader();
    QSet<int> shown;
    int slot = 0;
    for (int column : order_) {
        const int mc = modelColumnOf(columns_[column].field);
        if (mc < 0) continue;
        shown.insert(mc);
        setColumnHidden(mc, false);
        header->moveSection(header->visualIndex(mc), slot++);
        header->resizeSection(mc, effectiveWidth(column));
    }
    for (int mc = 0; mc < count; ++mc)
        if (!shown.contains(mc)) setColumnHidden(mc, true);
    syncing_ = false;
    fitStretchColumn();
    viewport()->update();
}

void DBGridEh::setStretchField(const QString& fieldName) {
    stretchField_ = fieldName;
    applyColumnsToView();
}

int DBGridEh::shownWidthOfField(const QString& fieldName) const {
    const int mc = modelColumnOf(fieldName);
    return mc < 0 || isColumnHidden(mc) ? -1 : horizontalHeader()->sectionSize(mc);
}

void DBGridEh::fitStretchColumn() {
    const int column = indexOfColumn(stretchField_);
    const int stretched = column >= 0 ? modelColumnOf(stretchField_) : -1;
    if (!model_ || stretched < 0 || isColumnHidden(stretched)) return;
    int others = 0;
    for (int c : order_) {
        const int mc = modelColumnOf(columns_[c].field);
        if (mc >= 0 && mc != stretched && !isColumnHidden(mc))
            others += horizontalHeader()->sectionSize(mc);
    }
    const int width = qMax(effectiveWidth(column), viewport()->width() - others);
    if (horizontalHeader()->sectionSize(stretched) == width) return;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    horizontalHeader()->resizeSection(stretched, width);
    syncing_ = wasSyncing;
}

bool DBGridEh::viewportEvent(QEvent* event) {
    // The viewport also changes width when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize) fitStretchColumn();
    return QTableView::viewportEvent(event);
}

void DBGridEh::readOrderFromHeader() {
    QVector<int> present;
    QVector<int> absent;
    for (int column : order_)
        (modelColumnOf(columns_[column].field) >= 0 ? present : absent).append(column);
    const QHeaderView* header = horizontalHeader();
    std::stable_sort(present.begin(), present.end(), [&](int a, int b) {
        return header->visualIndex(modelColumnOf(columns_[a].field)) <
               header->visualIndex(modelColumnOf(columns_[b].field));
    });
    order_ = present + absent;
}

void DBGridEh::onSectionMoved() {
    if (syncing_) return;
    readOrderFromHeader();
    // The user's own arrangement replaces whatever a stored layout asked for.
    pins_.clear();
    pinOrder_.clear();
}

void DBGridEh::onSectionResized(int logical, int, int newSize) {
    if (syncing_ || newSize <= 0) return;
    const int column = indexOfColumn(fieldOfModelColumn(logical));
    if (column >= 0) columns_[column].width = newSize;
    // Another column took or gave back room: the stretch column follows.
    if (column >= 0 && column != indexOfColumn(stretchField_)) fitStretchColumn();
}

void DBGridEh::onModelReset() {
    applyColumnsToView();
    const dal::Query* q = query();
    if (q && q->currentRow() >= 0) followQueryRow(q->currentRow());
    indicator_->setCurrentRow(currentIndex().isValid() ? currentIndex().row() : -1);
}

void DBGridEh::setPickList(const QString& fieldName, const QStringList& items) {
    const int column = indexOfColumn(fieldName);
    if (column >= 0) columns_[column].pickList = items;
}

QStringList DBGridEh::pickList(const QString& fieldName) const {
    const int column = indexOfColumn(fieldName);
    return column >= 0 ? columns_[column].pickList : QStringList();
}

void DBGridEh::setEditButton(const QString& fieldName, bool shown) {
    const int column = indexOfColumn(fieldName);
    if (column < 0) return;
    columns_[column].editButton = shown;
    viewport()->update();
}

bool DBGridEh::hasEditButton(const QString& fieldName) const {
    const int column = indexOfColumn(fieldName);
    return column >= 0 && columns_[column].editButton;
}

void DBGridEh::setWholeTextTip(const QString& fieldName, bool always) {
    const int column = indexOfColumn(fieldName);
    if (column >= 0) columns_[column].wholeTextTip = always;
}

bool DBGridEh::wholeTextTip(const QString& fieldName) const {
    const int column = indexOfColumn(fieldName);
    return column >= 0 && columns_[column].wholeTextTip;
}

QRect DBGridEh::editButtonRect(const QRect& cellRect) {
    const int width = qMin(kEditButtonWidth, cellRect.width() / 2);
    return QRect(cellRect.right() - width + 1, cellRect.top(), width, cellRect.height());
}

// ---- column layout ----

QString DBGridEh::layoutName() const {
    return objectName();
}

int DBGridEh::layoutColumnCount() const {
    return columns_.size();
}

QString DBGridEh::layoutFieldName(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].field : QString();
}

QVector<int> DBGridEh::layoutValues(int column) const {
    if (column < 0 || column >= columns_.size()) return {};
    // Position, width, then: sort marker (none), visible, sort index, drop-down rows,
    // drop-down width (as the column) and two placement values kept at 0.
    return {int(order_.indexOf(column)), effectiveWidth(column), 0, 1, 0, kDropDownRows, 0, 0, 0};
}

void DBGridEh::applyLayout(int column, int position, int width) {
    if (column < 0 || column >= columns_.size()) return;
    if (width > 0 && width <= kMaxColumnWidth) columns_[column].width = width;
    if (position >= 0 && position < columns_.size()) {
        pins_.insert(column, position);
        pinOrder_.removeAll(column);
        pinOrder_.append(column);
        placePinnedColumns();
    }
    applyColumnsToView();
}

void DBGridEh::placePinnedColumns() {
    // Stored positions hold whatever order the entries are applied in: each pinned column
    // takes its slot (the latest pin wins a clash), the others fill the gaps in their order.
    QVector<int> placement(columns_.size(), -1);
    QSet<int> placed;
    for (auto it = pinOrder_.crbegin(); it != pinOrder_.crend(); ++it) {
        const int position = pins_.value(*it);
        if (placement[position] < 0) {
            placement[position] = *it;
            placed.insert(*it);
        }
    }
    int next = 0;
    for (int column : order_) {
        if (placed.contains(column)) continue;
        while (placement[next] >= 0) ++next;
        placement[next] = column;
    }
    order_ = placement;
}

bool DBGridEh::layoutKnown() const {
    // A column's default width comes from its field; before the query has its fields every
    // width not set by hand is a placeholder.
    const dal::Query* q = query();
    return q && q->fieldCount() > 0;
}

QVector<int> DBGridEh::defaultLayoutValues() const {
    return {verticalHeader()->defaultSectionSize(), 1};
}

void DBGridEh::updateRowMetrics() {
    const int height = fontMetrics().height() + kCellPadding;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(qMin(height, 10));
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setMinimumHeight(QFontMetrics(titleFont()).height() + kCellPadding);
}

void DBGridEh::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateRowMetrics();
}

// ---- current row ----

void DBGridEh::followQueryRow(int row) {
    // A move the view itself made is followed by the view already (its selection may still be
    // on the way, e.g. for a whole row).
    if (batchDepth_ > 0 || movingQuery_ || !model_ || row < 0 || row >= model_->rowCount()) return;
    const QModelIndex current = currentIndex();
    // The view may already stand on the row (its index slid there when a row above went), but
    // the highlight must be there too.
    if (current.isValid() && current.row() == row && selectionModel()->isSelected(current)) return;
    // The query has left the edited row already; committing the editor now would write its
    // text into whichever row is current, so it is dropped.
    if (QWidget* editor = indexWidget(current))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    int column = current.isValid() ? current.column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        const QVector<int> visible = visibleModelColumns();
        column = visible.isEmpty() ? 0 : visible.first();
    }
    followingQuery_ = true;
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      QItemSelectionModel::ClearAndSelect);
    followingQuery_ = false;
}

void DBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    indicator_->setCurrentRow(current.isValid() ? current.row() : -1);
    // While rows go, the view moves its index off them by itself; the query picks its own new
    // current row, which the view then follows.
    if (followingQuery_ || batchDepth_ > 0 || removingRows_ || !current.isValid()) return;
    if (previous.isValid() && previous.row() == current.row()) return;
    moveQueryTo(current.row());
}

void DBGridEh::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    removingRows_ = true;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
    removingRows_ = false;
}

QItemSelectionModel::SelectionFlags DBGridEh::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    // Ctrl with a moving key (Ctrl+Home, Ctrl+End, ...) moves the current cell; the highlight
    // goes with it rather than staying behind on the old cell.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                if (mods == Qt::ControlModifier) return QItemSelectionModel::ClearAndSelect;
                break;
            default:
                break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

void DBGridEh::moveQueryTo(int row) {
    dal::Query* q = query();
    if (!q || !q->isOpen() || q->currentRow() == row) return;
    try {
        {
            const QScopedValueRollback<bool> moving(movingQuery_, true);
            // The query posts the row being left, or drops it when it is an untouched new row.
            q->setCurrentRow(row);
        }
        // Where the query could not go exactly there, the view follows it.
        if (q->currentRow() >= 0 && q->currentRow() != row) followQueryRow(q->currentRow());
    } catch (const dal::DbError& error) {
        showError(error.message());
        // Stay where the query stayed (the failed edit is still pending there).
        const int back = q->currentRow();
        QTimer::singleShot(0, this, [this, back] { followQueryRow(back); });
    }
}

void DBGridEh::cancelUntouchedInsert() {
    dal::Query* q = query();
    if (q && q->isOpen() && q->state() == dal::DataSetState::Insert && !q->isModified()) {
        if (QWidget* editor = indexWidget(currentIndex())) {
            // Text typed into an open editor counts as touching the row.
            commitData(editor);
            if (q->isModified()) return;
        }
        q->cancel();
    }
}

void DBGridEh::commitOpenEditor() {
    const QModelIndex index = currentIndex();
    QWidget* editor = index.isValid() ? indexWidget(index) : nullptr;
    const dal::Query* q = query();
    // An editor on another row than the query's would write into the wrong row.
    if (committingEditor_ || !editor || !q || q->currentRow() != index.row()) return;
    committingEditor_ = true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    committingEditor_ = false;
}

void DBGridEh::onFocusChanged(QWidget* old, QWidget* now) {
    if (!old || !now) return;  // a window losing activation is not leaving the grid
    if (QApplication::activePopupWidget()) return;  // e.g. a pick list dropping down
    const bool wasInside = old == this || isAncestorOf(old);
    const bool isInside = now == this || isAncestorOf(now);
    if (!wasInside || isInside) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    cancelUntouchedInsert();
}

void DBGridEh::showError(const QString& message) {
    // A write the grid started itself failed: the same report as every other data-access error.
    showErrorPrompt(this, message);
}

// ---- keyboard ----

bool DBGridEh::openCurrentCell(QKeyEvent* event) {
    const bool buttonKey = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    const bool openKey = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                         (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const QModelIndex index = currentIndex();
    if ((!buttonKey && !openKey) || !index.isValid()) return false;
    const QString field = fieldOfModelColumn(index.column());
    if (buttonKey && !hasEditButton(field)) return false;
    // What the cell's editor holds belongs to the row before anything opens on it.
    if (QWidget* editor = indexWidget(index)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const dal::Query* q = query();
    if (!q || q->currentRow() != index.row()) return true;
    if (buttonKey)
        emit editButtonClicked(field);
    else
        emit openCellRequested(field);
    return true;
}

void DBGridEh::keyPressEvent(QKeyEvent* event) {
    // F4: the cell's ellipsis button; Ctrl+Return: what a double click on the cell does.
    if (openCurrentCell(event)) return;
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        deleteSelectedRows();
        return;
    }
    if (finder_.handleKey(event) || clipboard_.handleKey(event)) return;
    dal::Query* q = query();
    if (event->key() == Qt::Key_Escape && q && q->isEditing()) {
        q->cancel();
        return;
    }
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && appendOnDown_ &&
        q && q->isOpen() && currentIndex().row() == model_->rowCount() - 1 &&
        !(q->state() == dal::DataSetState::Insert && !q->isModified())) {
        try {
            q->append();
        } catch (const dal::DbError& error) {
            showError(error.message());
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---- mouse ----

QPoint DBGridEh::mouseCoord(const QPoint& gridPos) const {
    int x = -1;
    int y = -1;
    const QRect vp = viewport()->geometry();
    const QHeaderView* vh = verticalHeader();
    const QHeaderView* hh = horizontalHeader();
    if (vh->isVisible() && vh->geometry().left() <= gridPos.x() &&
        gridPos.x() <= vh->geometry().right()) {
        x = 0;
    } else if (vp.left() <= gridPos.x() && gridPos.x() <= vp.right()) {
        const int logical = columnAt(gridPos.x() - vp.left());
        if (logical >= 0) {
            const int position = positionOfField(fieldOfModelColumn(logical));
            if (position >= 0) x = position + 1;
        }
    }
    if (hh->isVisible() && hh->geometry().top() <= gridPos.y() &&
        gridPos.y() <= hh->geometry().bottom()) {
        y = 0;
    } else if (vp.top() <= gridPos.y() && gridPos.y() <= vp.bottom()) {
        const int row = rowAt(gridPos.y() - vp.top());
        if (row >= 0) y = row + 1;
    }
    return QPoint(x, y);
}

void DBGridEh::emitMouse(QMouseEvent* event, const QPoint& gridPos, bool doubleClick) {
    emit mouseDown(event->button(), event->modifiers(), doubleClick, gridPos);
    if (!doubleClick) return;
    const QPoint cell = mouseCoord(gridPos);
    if (cell.x() < 0 || cell.y() < 0) return;
    emit cellDoubleClicked(cell.x() - 1, cell.y() - 1, fieldAtPosition(cell.x() - 1));
}

bool DBGridEh::handleEditButtonPress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return false;
    const QString field = fieldOfModelColumn(index.column());
    if (!hasEditButton(field) || !editButtonRect(visualRect(index)).contains(pos)) return false;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    setFocus(Qt::MouseFocusReason);
    setCurrentIndex(index);
    const dal::Query* q = query();
    // The handler works on the current row, so only when the row could be made current.
    if (q && q->currentRow() == index.row()) emit editButtonClicked(field);
    return true;
}

void DBGridEh::mousePressEvent(QMouseEvent* event) {
    if (!handleEditButtonPress(event)) QTableView::mousePressEvent(event);
    emitMouse(event, viewport()->mapTo(this, event->position().toPoint()), false);
}

void DBGridEh::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The second press on an ellipsis button is not a second click of the button.
    if (index.isValid() && hasEditButton(fieldOfModelColumn(index.column())) &&
        editButtonRect(visualRect(index)).contains(pos))
        return;
    QTableView::mouseDoubleClickEvent(event);
    emitMouse(event, viewport()->mapTo(this, pos), true);
}

bool DBGridEh::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if ((press || doubleClick) &&
        (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport())) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        emitMouse(mouse, widget->mapTo(this, mouse->position().toPoint()), doubleClick);
    }
    return QTableView::eventFilter(watched, event);
}

// ---- painting ----

void DBGridEh::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!showGrid() || !model_) return;
    // Vertical cell lines continue below the last row to the bottom of the grid.
    const int rows = model_->rowCount();
    int top = 0;
    if (rows > 0) {
        const int last = rows - 1;
        top = rowViewportPosition(last) + rowHeight(last);
    }
    const int bottom = viewport()->height();
    if (top >= bottom) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color =
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
    QPainter painter(viewport());
    painter.setPen(QPen(color, 0, gridStyle()));
    for (int mc : visibleModelColumns()) {
        const int x = columnViewportPosition(mc) + columnWidth(mc) - 1;
        if (x >= 0 && x < viewport()->width()) painter.drawLine(x, top, x, bottom);
    }
}

// ---- context menu ----

QMenu* DBGridEh::contextMenu() {
    if (!contextMenu_) contextMenu_ = new QMenu(this);
    return contextMenu_;
}

void DBGridEh::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenu_ || contextMenu_->isEmpty() || !model_) {
        event->ignore();
        return;
    }
    QModelIndex index = currentIndex();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A click reaches the view through its viewport, in the viewport's coordinates.
        index = indexAt(event->pos());
        if (!index.isValid()) return;  // below the last row or beside the columns
        if (index != currentIndex()) setCurrentIndex(index);
        // The row could not be left (a refused edit): the menu would act on another row.
        const dal::Query* q = query();
        if (q && q->currentRow() != index.row()) return;
    }
    if (!index.isValid()) return;
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(index).center());
    emit contextMenuAboutToShow(contextMenu_);
    contextMenu_->exec(at);
}

// ---- deleting ----

QVector<int> DBGridEh::rowsToDelete() const {
    QVector<int> rows;
    if (!model_) return rows;
    QSet<int> seen;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!seen.contains(row)) {
                seen.insert(row);
                rows.append(row);
            }
    }
    if (rows.isEmpty() && currentIndex().isValid()) rows.append(currentIndex().row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DBGridEh::deleteSelectedRows() {
    dal::Query* q = query();
    if (!q || !q->isOpen() || q->isEmpty()) return;
    QVector<int> rows = rowsToDelete();
    if (rows.isEmpty()) return;
    if (canDeleteRows && !canDeleteRows(rows)) return;
    PromptRequest request;
    request.icon = QMessageBox::Question;
    request.caption = tr("确认");
    if (deleteQuestion) {
        const std::optional<QString> question = deleteQuestion(rows);
        if (!question) return;
        request.text = *question;
    }
    if (request.text.isEmpty()) request.text = tr("删除选中的记录吗？");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    if (showPrompt(this, request) != QMessageBox::Yes) return;

    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    try {
        Counter batch(batchDepth_);
        const dal::ControlsPause pause(q);
        if (q->state() == dal::DataSetState::Insert && rows.contains(q->currentRow())) {
            // A row still being inserted is simply dropped.
            rows.removeAll(q->currentRow());
            q->cancel();
        }
        for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
            if (*it >= q->recordCount()) continue;
            q->setCurrentRow(*it);
            q->remove();
        }
    } catch (const dal::DbError& error) {
        showError(error.message());
    }
    clearSelection();
    if (q->currentRow() >= 0) followQueryRow(q->currentRow());
}

void DBGridEh::showRow(int row) {
    if (!model_ || row < 0 || row >= model_->rowCount()) return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        const QVector<int> visible = visibleModelColumns();
        if (visible.isEmpty()) return;
        column = visible.first();
    }
    scrollTo(model_->index(row, column));
}

// ---- highlight ----

void DBGridEh::setHighlight(const QStringList& words, const QStringList& fieldNames) {
    if (words == highlightWords_ && fieldNames == highlightFields_) return;
    highlightWords_ = words;
    highlightFields_ = fieldNames;
    viewport()->update();
}

bool DBGridEh::highlightsField(const QString& fieldName) const {
    return !highlightWords_.isEmpty() && highlightFields_.contains(fieldName, Qt::CaseInsensitive);
}

}  // namespace controls
