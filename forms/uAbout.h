#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TAboutForm;
}
class QWidget;

// The about box: the program's version, the data file it uses, its home, and the libraries it
// is built on with their licences.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(const QString& dataFile, QWidget* parent = nullptr);
    ~TAboutForm() override;

    // Shows the box over parent and returns when the user has closed it.
    static void ShowAbout(const QString& dataFile, QWidget* parent);

    // One line per library: name, version and licence.
    static QStringList LibraryLines();

private:
    std::unique_ptr<Ui::TAboutForm> ui;
};
