#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "dal/field.h"

namespace dal {

class Connection;

// What a row predicate sees of one held row: its values, and its texts without a copy.
class RowView {
public:
    bool isNull(int field) const;
    QVariant value(int field) const;
    // The value as text: a view of the row's own text, or of `holder` when the value had to be
    // converted (a number). NULL and a field out of range give an empty view.
    QStringView text(int field, QString& holder) const;

private:
    friend class Query;
    RowView(const QVector<QVariant>* values, const unsigned char* packed)
        : values_(values), packed_(packed) {}
    const QVector<QVariant>* values_;  // a row held as values, or
    const unsigned char* packed_;      // a row held as read from the file
};

// How changes reach the file.
enum class LockType {
    Optimistic,       // every post and delete is written at once
    BatchOptimistic,  // posts and deletes are cached until updateBatch()
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A dataset: the rows of one select statement held in memory, a current row, and the editing
// states of a classic data-aware dataset. Write-back goes to the table named after "from".
// Errors throw dal::DbError (dal::ConflictError when another connection changed a row).
class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Connection* connection = nullptr, QObject* parent = nullptr);
    ~Query() override;

    void setConnection(Connection* connection);
    Connection* connection() const;

    // Statement text in the Jet dialect, with "?" placeholders for the bound values.
    void setSql(const QString& sql, const QVariantList& params = {});
    QString sql() const;
    void setLockType(LockType type);
    LockType lockType() const;

    // Persistent field settings (label, width, format, size, getText, readOnly): merged into the
    // definitions read from the table at every open. Fields never defined keep the table's.
    void defineField(const FieldDef& def);

    // Reads every row; the first row becomes current. Does nothing when already open.
    void open();
    // Runs beforeClose (which may throw and so keep it open with everything intact), then drops
    // the rows, any edit and every cached change.
    void close();
    bool isOpen() const;
    DataSetState state() const;
    // True while the current row is being edited or inserted (an open edit that post or cancel
    // ends).
    bool isEditing() const;

    // Field definitions of the open query, in column order.
    int fieldCount() const;
    const FieldDef& field(int index) const;
    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when absent

    // Visible rows (the filter hides rows) and the current one: 0-based, -1 when none.
    int recordCount() const;
    bool isEmpty() const;
    int currentRow() const;
    // Every move (setCurrentRow, first, next, prior, last, locate, append) first leaves an edit:
    // a changed row is posted, a new row that was never given a value is dropped.
    void setCurrentRow(int row);
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;  // true after next() past the last row, or when empty
    // Makes the first row whose field equals value (whole value, case-sensitive) current.
    bool locate(const QString& fieldName, const QVariant& value);

    // Values of the current row (the edit buffer while editing), or of any visible row.
    QVariant value(const QString& fieldName) const;
    QVariant value(int row, int fieldIndex) const;
    // The text shown for a value: the field's getText, else the value with displayFormat.
    QString displayText(int row, int fieldIndex) const;
    QString text(const QString& fieldName) const;  // displayText of the current row

    // Sets a value of the current row; starts editing in Browse state. A text longer than the
    // field's size, or a read-only field, throws DbError with a readable message and changes
    // nothing. Setting the value a field already has marks nothing changed.
    void setValue(const QString& fieldName, const QVariant& value);
    void setValue(int fieldIndex, const QVariant& value);

    void append();            // a new row at the end, current, state Insert
    void edit();              // state Edit on the current row; on an empty query, append()
    void post();              // updateRecord, beforePost, then write (Optimistic) or cache (Batch)
    void cancel();            // drops the edit buffer; a row being inserted disappears
    void remove();            // deletes the current row (written at once, or cached)
    bool isModified() const;  // the edit buffer differs from the row as it was
    // A visible row with a change not yet in the file: a cached insert or change, or the
    // current row's edit buffer.
    bool isRowChanged(int row) const;
    // The current row's value as the file holds it (before any edit); empty for a new row.
    QVariant oldValue(const QString& fieldName) const;

    // Asks the bound controls to hand over what they hold but have not written yet (the text of
    // a grid's open cell editor), as if the user had confirmed it. Run before every post, every
    // move that leaves an edit, and close, so that no save or reload misses what was typed.
    void updateRecord();

    // BatchOptimistic: writes the cached inserts and changes of the visible rows and every
    // cached deletion, in one transaction. On any failure nothing is written and every cached
    // change stays as it was, ready for another try.
    // A pending edit is posted first.
    void updateBatch();
    // The same for the held rows, hidden ones too, whose requiredField is not empty (every held
    // row for -1), and every cached deletion: a save of the whole list without first showing
    // all of it.
    void updateBatch(int requiredField);
    bool hasCachedChanges() const;
    // Whether updateBatch(requiredField) would write anything.
    bool hasCachedWrites(int requiredField) const;
    // Whether the held rows whose keyField is not empty (every row for -1), in list order, hold
    // 1, 2, 3 ... in numberField. The answer is remembered until a row is removed, the list is
    // read again or a value of one of the two fields changes, so asking again costs nothing.
    bool isNumbered(int keyField, int numberField) const;

    // Every row held, hidden ones too, in list order, for checks over the whole list: the value
    // of a field (the edit buffer's for the row being edited) and whether the row is visible.
    int heldRowCount() const;
    QVariant heldValue(int heldRow, int fieldIndex) const;
    int visibleRowOfHeld(int heldRow) const;  // -1 while hidden
    // The same for every held row at once, in one pass over the list.
    QVector<int> visibleRowsOfHeld() const;
    // The values of one field in the rows deleted since the last batch write.
    QVariantList cachedDeletions(int fieldIndex) const;

    // Filter of the form "field<>''" (rows whose field is NULL or empty are hidden).
    // setFilter takes the text (any other form throws DbError); it hides rows while
    // setFiltered(true). Switching it on or off, or changing it while on, shows the first row.
    // Rows are tested when the filter is applied, not again on every edit.
    void setFilter(const QString& filter);
    QString filter() const;
    void setFiltered(bool on);
    bool isFiltered() const;

    // A second test of which rows are shown, beside the field filter: a row is visible when it
    // passes both. It sees a row's values and is run over every row when it is set or cleared
    // and when the query opens; rows appended later are shown until it runs again, so a row
    // typed while it is on stays in sight. Suspending it shows every row the field filter lets
    // through (a save numbers and writes the whole list, not only what is shown); resuming
    // shows again the rows that passed when it last ran. Each of these shows the first row.
    using RowPredicate = std::function<bool(const RowView& row)>;
    void setRowPredicate(RowPredicate predicate);
    bool hasRowPredicate() const;
    void setRowPredicateSuspended(bool suspended);
    bool rowPredicateSuspended() const;

    // Stops change notifications to views; the matching enableControls sends one reset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    std::function<void(Query&)> beforePost;
    std::function<void(Query&)> beforeClose;
    // Runs inside the transaction of a post that is written at once (Optimistic), after the
    // row was written and before the commit; the query is still in its editing state, so
    // value() gives the new values and oldValue() the stored ones. A throw undoes the write.
    std::function<void(Query&)> afterWrite;

signals:
    void dataReset();  // rows, fields or visibility changed wholesale
    void rowsAppended(int first, int last);
    void rowAboutToBeRemoved(int row);  // the row is still there; rowRemoved follows
    void rowRemoved(int row);
    void rowChanged(int row);  // values of a visible row changed
    void currentRowChanged(int row);
    void stateChanged(dal::DataSetState state);
    // Emitted by updateRecord: a control writes its pending text into the current row now.
    void updateRecordRequested();

private:
    // Recomputes the visible rows, makes the first one current and tells the views once.
    void showFilteredRows();

    struct Private;
    std::unique_ptr<Private> d;
};

// Stops a query's display updates for a scope, so that its views repaint once at the end.
// Nothing happens for a null query.
class ControlsPause {
public:
    explicit ControlsPause(Query* query) : query_(query) {
        if (query_) query_->disableControls();
    }
    ~ControlsPause() {
        if (query_) query_->enableControls();
    }
    ControlsPause(const ControlsPause&) = delete;
    ControlsPause& operator=(const ControlsPause&) = delete;

private:
    Query* query_;
};

}  // namespace dal
