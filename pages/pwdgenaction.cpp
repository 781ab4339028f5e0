#include "pages/pwdgenaction.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QChildEvent>
#include <QIcon>
#include <QLineEdit>
#include <QStyle>

#include "controls/dbgrideh.h"
#include "dal/query.h"
#include "forms/uPwdGen.h"

TPwdGenAction::TPwdGenAction(controls::DBGridEh* grid, const QString& passwordField)
    : QObject(grid), grid_(grid), field_(passwordField) {
    action_ = new QAction(actionText(), grid);
    action_->setObjectName(QStringLiteral("actGeneratePassword"));
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // The cell editor is a child of the grid, so the shortcut works while typing in it too.
    action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action_->setShortcutVisibleInContextMenu(true);
    connect(action_, &QAction::triggered, this, [this] { generate(); });
    grid->addAction(action_);
    grid->viewport()->installEventFilter(this);
}

QString TPwdGenAction::actionText() {
    return tr("生成密码(&G)…");
}

int TPwdGenAction::fieldSize() const {
    const dal::Query* query = grid_ ? grid_->query() : nullptr;
    if (!query || !query->isOpen()) return 0;
    const int index = query->fieldIndex(field_);
    return index >= 0 ? query->field(index).size : 0;
}

bool TPwdGenAction::generate() {
    if (!grid_ || !grid_->model()) return false;
    const dal::Query* query = grid_->query();
    if (!query || !query->isOpen() || query->currentRow() < 0) return false;
    const std::optional<QString> password =
        TPwdGenForm::Generate(grid_->window(), settingsFile_, fieldSize());
    if (!password) return false;
    return putPassword(*password);
}

bool TPwdGenAction::putPassword(const QString& password) {
    if (!grid_ || !grid_->model() || password.isEmpty()) return false;
    const int column = grid_->modelColumnOf(field_);
    const int row = grid_->currentIndex().isValid()
                        ? grid_->currentIndex().row()
                        : (grid_->query() ? grid_->query()->currentRow() : -1);
    if (column < 0 || row < 0) return false;
    const QModelIndex cell = grid_->model()->index(row, column);
    if (!cell.isValid()) return false;

    auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(cell));
    if (editor) {
        // As if the user had typed it and pressed Return.
        editor->setText(password);
        QAbstractItemDelegate* delegate = grid_->itemDelegateForIndex(cell);
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    } else {
        // Another cell's editor hands its text over first, as leaving it would.
        if (QWidget* other = grid_->indexWidget(grid_->currentIndex())) {
            QAbstractItemDelegate* delegate = grid_->itemDelegateForIndex(grid_->currentIndex());
            emit delegate->commitData(other);
            emit delegate->closeEditor(other, QAbstractItemDelegate::NoHint);
        }
        if (!grid_->model()->setData(cell, password, Qt::EditRole)) return false;
    }
    grid_->setCurrentIndex(cell);
    grid_->setFocus();
    return true;
}

void TPwdGenAction::decorateEditor(QWidget* widget) {
    auto* editor = qobject_cast<QLineEdit*>(widget);
    if (!editor || editor->property("pwdGenButton").toBool()) return;
    editor->setProperty("pwdGenButton", true);
    QAction* button = editor->addAction(grid_->style()->standardIcon(QStyle::SP_BrowserReload),
                                        QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("actEditorGeneratePassword"));
    button->setToolTip(tr("生成密码 (Ctrl+G)"));
    connect(button, &QAction::triggered, this, [this] { generate(); });
}

bool TPwdGenAction::eventFilter(QObject* watched, QEvent* event) {
    // A cell editor is polished just before it shows: give the password cell's editor its
    // button then.
    // The event type is checked first: while the grid is being destroyed its viewport still
    // sends events here, and the grid must not be reached then.
    if (event->type() == QEvent::ChildPolished && grid_ && watched == grid_->viewport()) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        const QModelIndex current = grid_->currentIndex();
        if (child && child->isWidgetType() && current.isValid() &&
            grid_->fieldOfModelColumn(current.column()).compare(field_, Qt::CaseInsensitive) == 0)
            decorateEditor(static_cast<QWidget*>(child));
    }
    return QObject::eventFilter(watched, event);
}
