/*
 * Binds a plain text box to one field of the current row of the query behind a QueryModel. Any
 * model reset, data change, row insert or removal, current-row change or query state change
 * reloads the text, and each text change writes it back. The loading_ and writing_ flags keep the
 * two directions apart: a load does not write back, and a write does not reload mid-typing.
 */
#include "controls/dbmemo.h"

#include "controls/modalprompt.h"
#include "dal/dberror.h"
#include "dal/query.h"
#include "dal/querymodel.h"

namespace controls {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setReadOnly(true);
    // Every change of the text, typed or set, reaches writeToField, which ignores the ones made
    // while loading.
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::writeToField);
}

void DBMemo::setDataField(const QString& fieldName) {
    field_ = fieldName;
    loadFromField();
}

void DBMemo::setDataSource(dal::QueryModel* model) {
    // Drops every connection from the previous model to this box before the new one is wired.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = model;
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &DBMemo::loadFromField);
        connect(model, &QAbstractItemModel::dataChanged, this, &DBMemo::loadFromField);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &DBMemo::loadFromField);
        connect(model, &QAbstractItemModel::rowsInserted, this, &DBMemo::loadFromField);
        connect(model, &dal::QueryModel::currentRowChanged, this, &DBMemo::loadFromField);
        if (dal::Query* q = model->query())
            connect(q, &dal::Query::stateChanged, this, &DBMemo::loadFromField);
    }
    loadFromField();
}

dal::Query* DBMemo::query() const {
    return source_ ? source_->query() : nullptr;
}

void DBMemo::loadFromField() {
    if (writing_) return;
    const dal::Query* q = query();
    // The box is bound only with an open query, a current row and a field of that name; otherwise
    // it shows empty text.
    const bool bound = q && q->isOpen() && q->currentRow() >= 0 && q->fieldIndex(field_) >= 0;
    const QString text = bound ? q->value(field_).toString() : QString();
    // Unbound or a read-only field keeps the box read-only, which also stops writeToField.
    setReadOnly(!bound || q->field(q->fieldIndex(field_)).readOnly);
    if (text == toPlainText()) return;  // keeps the caret where it is
    // Marks the textChanged that setPlainText sends as a load, not user typing.
    loading_ = true;
    setPlainText(text);
    loading_ = false;
}

void DBMemo::writeToField() {
    if (loading_ || isReadOnly()) return;
    dal::Query* q = query();
    if (!q || !q->isOpen() || q->currentRow() < 0) return;
    const QString text = toPlainText();
    const QVariant old = q->value(field_);
    // Clearing a field that was empty leaves it as it was (NULL stays NULL).
    const QVariant value = text.isEmpty() && old.isNull() ? QVariant() : QVariant(text);
    // Keeps the signals that edit() and setValue send from reloading the text and moving the
    // caret.
    writing_ = true;
    try {
        // A row still in Browse state is put into editing before its field is set.
        if (q->state() == dal::DataSetState::Browse) q->edit();
        q->setValue(field_, value);
        writing_ = false;
    } catch (const dal::DbError& error) {
        writing_ = false;
        PromptRequest request;
        request.icon = QMessageBox::Warning;
        request.caption = tr("警告");
        request.text = error.message();
        showPrompt(this, request);
        // Puts the field's stored value back in place of the refused text.
        loadFromField();
    }
}

}  // namespace controls
