#include "controls/griddelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include "controls/dbgrideh.h"
#include "controls/secretlineedit.h"
#include "dal/query.h"
#include "dal/querymodel.h"

namespace controls {

GridDelegate::GridDelegate(DBGridEh* grid) : QStyledItemDelegate(grid), grid_(grid) {}

int GridDelegate::maxLength(const QModelIndex& index) const {
    const dal::Query* query = grid_->query();
    if (!query || index.column() >= query->fieldCount()) return 0;
    return query->field(index.column()).size;
}

bool GridDelegate::hasButton(const QModelIndex& index) const {
    return grid_->hasEditButton(grid_->fieldOfModelColumn(index.column()));
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    const int limit = maxLength(index);
    const QStringList choices = grid_->pickList(grid_->fieldOfModelColumn(index.column()));
    if (!choices.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(7);
        combo->addItems(choices);
        if (limit > 0) combo->lineEdit()->setMaxLength(limit);
        // The drop-down is as wide as its longest choice: columns are often narrower than a
        // long category name, which would otherwise be elided in the middle.
        QAbstractItemView* list = combo->view();
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                              list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        return combo;
    }
    const dal::Query* query = grid_->query();
    if (query && index.column() < query->fieldCount()) {
        const dal::FieldDef& field = query->field(index.column());
        if (field.isSecret()) {
            auto* secret = new SecretLineEdit(parent);
            secret->setFrame(false);
            secret->setHidden(field.masked());
            if (limit > 0) secret->setMaxLength(limit);
            return secret;
        }
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (limit > 0) edit->setMaxLength(limit);
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
        combo->setEditText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    else
        return;
    // Leaving a cell unchanged must not put the row into editing.
    if (text == index.data(Qt::EditRole).toString()) return;
    model->setData(index, text, Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QRect rect = option.rect;
    // Keep the ellipsis button visible and clickable beside the editor.
    if (hasButton(index)) rect.setRight(DBGridEh::editButtonRect(option.rect).left() - 1);
    editor->setGeometry(rect);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() % 2 == 1) option->backgroundBrush = DBGridEh::evenRowColor();
}

QString GridDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    // Long text is drawn as its text on one line.
    QString text = QStyledItemDelegate::displayText(value, locale);
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QChar('\n'), QChar(' '));
    text.replace(QChar('\r'), QChar(' '));
    text.replace(QChar::LineSeparator, QChar(' '));
    return text;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (!hasButton(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect button = DBGridEh::editButtonRect(option.rect);
    QStyleOptionViewItem cell(option);
    cell.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, cell, index);
    if (button.isEmpty()) return;

    // The button also fills the part of the row's stripe it covers.
    if (index.row() % 2 == 1) painter->fillRect(button, DBGridEh::evenRowColor());
    QStyleOptionButton face;
    face.rect = button.adjusted(1, 1, -1, -1);
    face.state = QStyle::State_Enabled | QStyle::State_Raised;
    face.text = QStringLiteral("…");
    face.palette = option.palette;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &face, painter, widget);
}

}  // namespace controls
