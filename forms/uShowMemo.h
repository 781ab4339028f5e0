#pragma once

#include <QString>
#include <memory>

#include "forms/uBase.h"

namespace Ui {
class TShowMemoForm;
}
namespace controls {
class DBMemo;
}
namespace dal {
class QueryModel;
}

// Modal viewer and editor of one long-text field of the current row (a note or web address).
class TShowMemoForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TShowMemoForm(QWidget* parent = nullptr);
    ~TShowMemoForm() override;

    // Shows Field of DataSource's current row in a modal window and returns when it is closed.
    // A pending edit of the query is posted before the window opens, and the user's typing is
    // posted after it closes. Errors of those posts (dal::DbError) reach the caller.
    static void ShowMemo(dal::QueryModel* DataSource, const QString& Field);

    controls::DBMemo* RzDBMemo1 = nullptr;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the window as a dialog's does; what was typed is kept.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void execModal();

    std::unique_ptr<Ui::TShowMemoForm> ui;
};
