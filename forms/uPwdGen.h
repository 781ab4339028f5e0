#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

#include "forms/pwdgensettings.h"
#include "security/passwordgenerator.h"

namespace Ui {
class TPwdGenForm;
}

// The password generator: characters or a passphrase, its strength as the user types or
// generates, and its last settings remembered in cfg.ini. Never offers a password longer than
// the field it is meant for.
class TPwdGenForm : public QDialog {
    Q_OBJECT
public:
    // maxLength: the size of the field the password goes into (0 = no limit of its own).
    TPwdGenForm(const QString& settingsFile, int maxLength, QWidget* parent = nullptr);
    ~TPwdGenForm() override;

    // Shows the dialog modally: the password the user took, or nothing when cancelled.
    static std::optional<QString> Generate(QWidget* parent, const QString& settingsFile,
                                           int maxLength);

    QString password() const;
    int lengthLimit() const;  // longest password offered
    int wordLimit() const;    // most words offered; below MinWords, passphrases are off

    // Handlers.
    void btnGenerateClick();
    void optionsChange();
    void edtPasswordChange();

    void done(int result) override;

private:
    TPwdGenSettings settingsShown() const;
    void showSettings(const TPwdGenSettings& settings);
    void updateLimits();

    std::unique_ptr<Ui::TPwdGenForm> ui;
    QString settingsFile_;
    int maxLength_;
    security::WordList words_;
    security::PasswordGenerator generator_;
    // The length asked for before a field's limit cut it; kept so a later, roomier field gets it.
    int storedLength_ = 0;
    bool loading_ = false;
};
