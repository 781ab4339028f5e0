#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "data/acctimport.h"

class QComboBox;

namespace Ui {
class TImportAcctForm;
}

// The preview of an import: how the file's columns map onto the account fields, where rows
// without a group go, what to do with duplicates and over-long values, and the rows themselves,
// each with a tick and what is special about it. "导入" writes the ticked rows in one transaction
// with a progress bar.
class TImportAcctForm : public QDialog {
    Q_OBJECT
public:
    // `import` has read its file; rows without a group go to `category` unless the user picks
    // another.
    TImportAcctForm(QWidget* parent, TAcctImport import, const QString& fileName,
                    const QString& category);
    ~TImportAcctForm() override;

    // The whole import from the accounts page: reads the file (offering GBK when it is not
    // UTF-8), shows the preview modally, writes. True when accounts were imported.
    static bool ImportFile(QWidget* parent, const QString& fileName, const QString& category);

    const TAcctImport& import() const { return import_; }
    int imported() const { return imported_; }

    // Handlers.
    void columnsChange();
    void choicesChange();
    void btnImportClick();

private:
    QComboBox* columnBox(AcctField field) const;
    void fillColumnBoxes();
    void fillPreview();
    void showSummary();

    std::unique_ptr<Ui::TImportAcctForm> ui;
    TAcctImport import_;
    int imported_ = 0;
    bool filling_ = false;
};
