/*
 * Shows a modal dialog for the database file's passphrase in two modes. Ask shows one field under
 * a prompt set by the caller. Choose adds a repeat field, a warning and a strength bar that rates
 * the passphrase as it is typed. The static Ask and Choose build the dialog on the stack, run it
 * with exec and copy the text out only when it was accepted, while accept keeps the dialog open
 * with a red message until the input passes its checks.
 */
#include "forms/uPassphrase.h"

#include <QPalette>
#include <QPushButton>

#include "forms/strengthview.h"
#include "ui_uPassphrase.h"

TPassphraseForm::TPassphraseForm(Mode mode, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPassphraseForm>()), mode_(mode) {
    ui->setupUi(this);
    // The error and warning labels share one red palette; the error label stays hidden until
    // accept finds a problem.
    QPalette red = ui->lbError->palette();
    red.setColor(QPalette::WindowText, QColor(200, 0, 0));
    ui->lbError->setPalette(red);
    ui->lbWarning->setPalette(red);
    ui->lbError->hide();
    const bool choosing = mode == Mode::Choose;
    ui->lbRepeat->setVisible(choosing);
    ui->edRepeat->setVisible(choosing);
    ui->lbWarning->setVisible(choosing);
    ui->barStrength->setVisible(choosing);
    ui->lblStrength->setVisible(choosing);
    if (choosing) {
        setWindowTitle(tr("设置数据文件口令"));
        ui->lbPrompt->setText(tr("请输入数据文件的新口令："));
        ui->lbPassphrase->setText(tr("新口令："));
        // A new passphrase is rated as it is typed, as the password generator rates passwords.
        connect(ui->edPassphrase, &QLineEdit::textChanged, this, [this](const QString& text) {
            ShowPasswordStrength(text, ui->barStrength, ui->lblStrength);
        });
        // Rated once with empty text so the bar and label show their starting state before any key
        // is pressed.
        ShowPasswordStrength(QString(), ui->barStrength, ui->lblStrength);
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TPassphraseForm::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TPassphraseForm::reject);
    ui->edPassphrase->setFocus();
    // Without the hidden rows the dialog is only as tall as what it shows.
    setMinimumWidth(400);
    adjustSize();
}

TPassphraseForm::~TPassphraseForm() = default;

QString TPassphraseForm::passphrase() const {
    return ui->edPassphrase->text();
}

void TPassphraseForm::setPrompt(const QString& text) {
    ui->lbPrompt->setText(text);
}

// Emptiness is checked first, so with both fields empty the message is about emptiness, not a
// mismatch; the repeat field is compared only in Choose mode, where it is visible.
void TPassphraseForm::accept() {
    QString problem;
    if (ui->edPassphrase->text().isEmpty())
        problem = tr("口令不能为空！");
    else if (mode_ == Mode::Choose && ui->edRepeat->text() != ui->edPassphrase->text())
        problem = tr("两次输入的口令不一致！");
    if (!problem.isEmpty()) {
        ui->lbError->setText(problem);
        ui->lbError->show();
        ui->edPassphrase->setFocus();
        return;
    }
    QDialog::accept();
}

bool TPassphraseForm::Ask(QWidget* parent, const QString& prompt, QString* passphrase) {
    TPassphraseForm form(Mode::Ask, parent);
    form.setPrompt(prompt);
    // The caller's string is written only on acceptance; on cancel it keeps its old value.
    if (form.exec() != QDialog::Accepted) return false;
    *passphrase = form.passphrase();
    return true;
}

bool TPassphraseForm::Choose(QWidget* parent, QString* passphrase) {
    TPassphraseForm form(Mode::Choose, parent);
    if (form.exec() != QDialog::Accepted) return false;
    *passphrase = form.passphrase();
    return true;
}
