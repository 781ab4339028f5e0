#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TPassphraseForm;
}

// The passphrase of the database file: asked once per start before the login form, or chosen
// (typed twice) on the settings page.
class TPassphraseForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Ask, Choose };

    explicit TPassphraseForm(Mode mode, QWidget* parent = nullptr);
    ~TPassphraseForm() override;

    // Asks for the passphrase of the file with the given prompt; false when cancelled.
    static bool Ask(QWidget* parent, const QString& prompt, QString* passphrase);
    // Asks for a new passphrase, twice, with the warning that a forgotten one cannot be
    // recovered; false when cancelled.
    static bool Choose(QWidget* parent, QString* passphrase);

    QString passphrase() const;
    void setPrompt(const QString& text);

    void accept() override;

private:
    std::unique_ptr<Ui::TPassphraseForm> ui;
    Mode mode_;
};
