#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class GridFindDialog;
}

namespace controls {

class DBGridEh;

// The grid's own find dialog: looks for a text in the shown cells, forwards or backwards.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(DBGridEh* grid);
    ~GridFindDialog() override;

    void setText(const QString& text);
    QString text() const;
    // Searches from the grid's current cell; tells the user when nothing matches.
    bool findNext();
    bool findPrevious();

private:
    bool find(bool forward);

    std::unique_ptr<Ui::GridFindDialog> ui;
    DBGridEh* grid_;
};

}  // namespace controls
