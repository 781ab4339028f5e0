#include "controls/griddelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include "controls/dbgrideh.h"
#include "controls/secretlineedit.h"
#include "dal/query.h"
#include "dal/querymodel.h"

namespace controls {
namespace {
const char* const kMaskedEditor = "quillboxMaskedEditor";
// Characters of a tooltip line that still fit on one line of it.
constexpr int kTipLineLength = 80;
}  // namespace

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
    QLineEdit* edit = nullptr;
    const dal::Query* query = grid_->query();
    if (query && index.column() < query->fieldCount()) {
        const dal::FieldDef& field = query->field(index.column());
        if (field.isSecret()) {
            auto* secret = new SecretLineEdit(parent);
            secret->setHidden(field.masked());
            edit = secret;
        }
    }
    if (!edit) edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (limit > 0) edit->setMaxLength(limit);
    if (index.data(dal::QueryModel::MaskedRole).toBool()) {
        // A hidden value is replaced, never edited through its mask: the editor starts empty
        // and shows the mask only as a hint. The flag outlives a change of the mask meanwhile.
        edit->setProperty(kMaskedEditor, true);
        edit->setPlaceholderText(index.data(Qt::DisplayRole).toString());
    }
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
        combo->setEditText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (edit->property(kMaskedEditor).toBool()) {
            edit->clear();
            return;
        }
        // A stored text longer than the field now allows is shown whole, not cut short: only
        // a change of it is held to the limit (by the field, when it is written).
        if (edit->maxLength() < text.size()) edit->setMaxLength(text.size());
        edit->setText(text);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        text = edit->text();
        // Nothing typed over a hidden value keeps it.
        if (edit->property(kMaskedEditor).toBool() && text.isEmpty()) return;
    } else {
        return;
    }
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

namespace {
// Where the words occur in a text, ignoring case; overlapping occurrences merge.
QList<QTextLayout::FormatRange> occurrences(const QString& text, const QStringList& words,
                                            const QTextCharFormat& format) {
    QVector<bool> marked(text.size(), false);
    bool any = false;
    for (const QString& word : words) {
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
            for (qsizetype i = at; i < at + word.size() && i < text.size(); ++i) marked[i] = true;
            any = true;
        }
    }
    QList<QTextLayout::FormatRange> ranges;
    if (!any) return ranges;
    for (int i = 0; i < text.size();) {
        if (!marked[i]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < text.size() && marked[end]) ++end;
        ranges.append({i, end - i, format});
        i = end;
    }
    return ranges;
}
}  // namespace

bool GridDelegate::paintHighlighted(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    if (!grid_->highlightsField(grid_->fieldOfModelColumn(index.column()))) return false;
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = this->textRect(&cell);
    // The text as the cell would show it: on one line, elided when it does not fit.
    const QString text =
        cell.fontMetrics.elidedText(cell.text, cell.textElideMode, textRect.width());
    QTextCharFormat mark;
    mark.setBackground(QColor(255, 214, 0));
    mark.setForeground(QColor(Qt::black));
    const QList<QTextLayout::FormatRange> ranges = occurrences(text, grid_->highlightWords(), mark);
    if (ranges.isEmpty()) return false;

    // Background, selection and focus as usual, then the text with its marks, as plain text.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QTextLayout layout(text, cell.font);
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(textRect.width());
    layout.endLayout();
    painter->save();
    painter->setClipRect(textRect);
    const bool selected = cell.state & QStyle::State_Selected;
    painter->setPen(cell.palette.color(QPalette::Normal,
                                       selected ? QPalette::HighlightedText : QPalette::Text));
    const qreal top = textRect.top() + (textRect.height() - layout.boundingRect().height()) / 2;
    layout.draw(painter, QPointF(textRect.left(), top), ranges.toVector());
    painter->restore();
    return true;
}

QRect GridDelegate::textRect(const QStyleOptionViewItem* cell) const {
    const QWidget* widget = cell->widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The same text margin as the style's own item text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, cell, widget)
        .adjusted(margin, 0, -margin, 0);
}

QString GridDelegate::cellTip(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The shown text: a hidden value's mask, never the value.
    const QString whole = index.data(Qt::DisplayRole).toString();
    if (whole.trimmed().isEmpty()) return {};
    if (grid_->wholeTextTip(grid_->fieldOfModelColumn(index.column()))) return whole;
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    if (hasButton(index)) cell.rect.setRight(DBGridEh::editButtonRect(cell.rect).left() - 1);
    const QRect rect = textRect(&cell);
    const bool cut =
        cell.fontMetrics.elidedText(cell.text, cell.textElideMode, rect.width()) != cell.text;
    return cut || cell.text != whole ? whole : QString();
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = cellTip(option, index);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // User text is never read as markup; its line breaks stay. Short lines stay whole, while a
    // long line wraps rather than stretch the tooltip across the screen.
    const QStringList lines = tip.split(QLatin1Char('\n'));
    bool longLine = false;
    for (const QString& line : lines) longLine = longLine || line.size() > kTipLineLength;
    QString html;
    if (longLine) {
        html = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
    } else {
        QStringList escaped;
        for (const QString& line : lines) escaped.append(line.toHtmlEscaped());
        html = QStringLiteral("<p style='white-space:pre'>%1</p>")
                   .arg(escaped.join(QStringLiteral("<br>")));
    }
    QToolTip::showText(event->globalPos(), html, view, view->visualRect(index));
    return true;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (!hasButton(index)) {
        if (!paintHighlighted(painter, option, index))
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect button = DBGridEh::editButtonRect(option.rect);
    QStyleOptionViewItem cell(option);
    cell.rect.setRight(button.left() - 1);
    if (!paintHighlighted(painter, cell, index)) QStyledItemDelegate::paint(painter, cell, index);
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
