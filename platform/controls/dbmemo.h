#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "dal/querymodel.h"

namespace controls {

// A multi-line text box bound to one field of a query's current row: it shows the field's value
// and writes what the user types back into the row (starting an edit of the row).
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void setDataField(const QString& fieldName);
    QString dataField() const { return field_; }
    void setDataSource(dal::QueryModel* model);
    dal::QueryModel* dataSource() const { return source_; }

private:
    dal::Query* query() const;
    void loadFromField();
    void writeToField();

    QPointer<dal::QueryModel> source_;
    QString field_;
    bool loading_ = false;
    bool writing_ = false;
};

}  // namespace controls
