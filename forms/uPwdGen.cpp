/*
 * Generates either a character password or a word passphrase with security::PasswordGenerator,
 * caps what it offers at the target field's length, and rates whatever the password field holds.
 * The constructor loads the word list and the saved settings and shows them with loading_ set, so
 * no handler regenerates midway. It then wires every option control to optionsChange and generates
 * a first password. optionsChange recomputes the limits and regenerates. done saves the settings
 * shown to settingsFile_ whichever way the dialog closes.
 */
#include "forms/uPwdGen.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "forms/strengthview.h"
#include "ui_uPwdGen.h"

namespace {
using security::PasswordGenerator;
}  // namespace

// words_ is loaded in the initializer list, so the label below and the limits computed in
// showSettings already know whether a word list exists.
TPwdGenForm::TPwdGenForm(const QString& settingsFile, int maxLength, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TPwdGenForm>()),
      settingsFile_(settingsFile),
      maxLength_(maxLength),
      words_(security::WordList::load(security::WordList::defaultPath())) {
    ui->setupUi(this);
    ui->btnBox->button(QDialogButtonBox::Ok)->setText(tr("使用(&U)"));
    ui->btnBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    // One point above the dialog's font; a font sized in pixels reports a point size of -1, and
    // then 11 is used.
    mono.setPointSize(font().pointSize() > 0 ? font().pointSize() + 1 : 11);
    ui->edtPassword->setFont(mono);
    ui->chkShow->setChecked(true);
    if (words_.isEmpty())
        ui->lblWordList->setText(tr("找不到单词表，无法生成密码短语：%1").arg(words_.error()));
    else
        ui->lblWordList->setText(tr("单词取自 %1（%2 个单词）")
                                     .arg(security::WordList::defaultPath())
                                     .arg(words_.size()));

    // The saved length is kept before showSettings cuts it to lengthLimit, so settingsShown can
    // give it back when saving.
    const TPwdGenSettings settings = TPwdGenSettings::load(settingsFile_);
    storedLength_ = settings.characters.length;
    showSettings(settings);

    // Slider and spin box set each other; setValue with an equal value emits nothing, so the
    // exchange stops after one round, and only the spin box's signal runs optionsChange, so each
    // length change regenerates once.
    connect(ui->sldLength, &QSlider::valueChanged, ui->spnLength, &QSpinBox::setValue);
    connect(ui->spnLength, qOverload<int>(&QSpinBox::valueChanged), ui->sldLength,
            &QSlider::setValue);
    connect(ui->spnLength, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { optionsChange(); });
    for (QCheckBox* box : {ui->chkUpper, ui->chkLower, ui->chkDigits, ui->chkSymbols,
                           ui->chkLookAlike, ui->chkCapitalize})
        connect(box, &QCheckBox::toggled, this, [this] { optionsChange(); });
    connect(ui->spnWords, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { optionsChange(); });
    connect(ui->edtSeparator, &QLineEdit::textChanged, this, [this] { optionsChange(); });
    connect(ui->tabMode, &QTabWidget::currentChanged, this, [this] { optionsChange(); });
    connect(ui->btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
    connect(ui->edtPassword, &QLineEdit::textChanged, this, [this] { edtPasswordChange(); });
    connect(ui->chkShow, &QCheckBox::toggled, this, [this](bool shown) {
        ui->edtPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(ui->btnBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->btnBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Generating here also enables the use button when the result is not empty, through
    // edtPasswordChange.
    btnGenerateClick();
    ui->edtPassword->setFocus();
}

TPwdGenForm::~TPwdGenForm() = default;

std::optional<QString> TPwdGenForm::Generate(QWidget* parent, const QString& settingsFile,
                                             int maxLength) {
    TPwdGenForm form(settingsFile, maxLength, parent);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.password();
}

QString TPwdGenForm::password() const {
    return ui->edtPassword->text();
}

// With maxLength_ 20 the limit is min(20, MaxLength); with 0 or below, it is MaxLength alone.
int TPwdGenForm::lengthLimit() const {
    return maxLength_ > 0 ? qMin(maxLength_, int(PasswordGenerator::MaxLength))
                          : PasswordGenerator::MaxLength;
}

// Without a word list no passphrase can be made, so 0 is returned, which is below MinWords and
// turns the passphrase tab off in updateLimits; otherwise the result depends on the separator
// currently typed.
int TPwdGenForm::wordLimit() const {
    if (words_.isEmpty()) return 0;
    return PasswordGenerator::maxWordsFor(maxLength_, words_, int(ui->edtSeparator->text().size()));
}

// loading_ keeps the toggled and valueChanged handlers from regenerating while each control is
// filled. Maxima are set before values, so a stored length above the limit is cut down rather than
// kept.
void TPwdGenForm::showSettings(const TPwdGenSettings& s) {
    loading_ = true;
    ui->spnLength->setMaximum(lengthLimit());
    ui->sldLength->setMaximum(lengthLimit());
    ui->spnLength->setValue(qMin(s.characters.length, lengthLimit()));
    ui->sldLength->setValue(ui->spnLength->value());
    ui->chkUpper->setChecked(s.characters.classes & security::UpperCase);
    ui->chkLower->setChecked(s.characters.classes & security::LowerCase);
    ui->chkDigits->setChecked(s.characters.classes & security::Digits);
    ui->chkSymbols->setChecked(s.characters.classes & security::Symbols);
    ui->chkLookAlike->setChecked(s.characters.excludeLookAlikes);
    ui->edtSeparator->setText(s.passphrase.separator);
    ui->chkCapitalize->setChecked(s.passphrase.capitalize);
    // After the separator is shown, because the word limit depends on it, and before the word
    // count is set, so spnWords already has its maximum.
    updateLimits();
    ui->spnWords->setValue(s.passphrase.words);
    // The passphrase tab is chosen only if updateLimits left it enabled; otherwise the characters
    // tab is shown.
    const bool words = s.mode == TPwdGenSettings::Passphrase && ui->tabWords->isEnabled();
    ui->tabMode->setCurrentWidget(words ? ui->tabWords : ui->tabChars);
    loading_ = false;
}

TPwdGenSettings TPwdGenForm::settingsShown() const {
    TPwdGenSettings s;
    s.mode = ui->tabMode->currentWidget() == ui->tabWords ? TPwdGenSettings::Passphrase
                                                          : TPwdGenSettings::Characters;
    // A length cut by this field's limit is not the user's new choice.
    const int length = ui->spnLength->value();
    // Example: stored 40, limit 20, box at 20 gives 40 saved; if the user lowers the box to 16, 16
    // is saved and the old length is given up.
    s.characters.length =
        length == lengthLimit() && storedLength_ > length ? storedLength_ : length;
    s.characters.classes = 0;
    if (ui->chkUpper->isChecked()) s.characters.classes |= security::UpperCase;
    if (ui->chkLower->isChecked()) s.characters.classes |= security::LowerCase;
    if (ui->chkDigits->isChecked()) s.characters.classes |= security::Digits;
    if (ui->chkSymbols->isChecked()) s.characters.classes |= security::Symbols;
    s.characters.excludeLookAlikes = ui->chkLookAlike->isChecked();
    s.passphrase.words = ui->spnWords->value();
    s.passphrase.separator = ui->edtSeparator->text();
    s.passphrase.capitalize = ui->chkCapitalize->isChecked();
    return s;
}

void TPwdGenForm::updateLimits() {
    // Passphrases are offered only when at least MinWords words fit.
    const int words = wordLimit();
    const bool passphrases = words >= PasswordGenerator::MinWords;
    ui->tabWords->setEnabled(passphrases);
    ui->tabMode->setTabEnabled(ui->tabMode->indexOf(ui->tabWords), passphrases);
    if (passphrases) {
        // A lowered maximum may clamp the current word count; blocking signals keeps that from
        // calling optionsChange and regenerating from inside updateLimits.
        const QSignalBlocker quiet(ui->spnWords);
        ui->spnWords->setMaximum(words);
    }
    // The field's limit also applies to text the user types or pastes.
    ui->edtPassword->setMaxLength(lengthLimit());
    if (maxLength_ > 0)
        ui->lblLimit->setText(tr("这一栏最多 %1 个字符，更长的密码不会提供。").arg(maxLength_));
    else
        ui->lblLimit->clear();
    ui->lblLimit->setVisible(maxLength_ > 0);
}

// Ignored while showSettings fills the controls.
void TPwdGenForm::optionsChange() {
    if (loading_) return;
    updateLimits();
    btnGenerateClick();
}

// The options come from the controls through settingsShown. The word count is cut to wordLimit.
// The character length is taken from the spin box, not from the settings, whose length may be
// storedLength_ above the limit.
void TPwdGenForm::btnGenerateClick() {
    const TPwdGenSettings s = settingsShown();
    QString password;
    if (s.mode == TPwdGenSettings::Passphrase) {
        security::PassphraseOptions options = s.passphrase;
        options.words = qMin(options.words, wordLimit());
        password = generator_.passphrase(options, words_);
    } else {
        security::CharacterOptions options = s.characters;
        options.length = ui->spnLength->value();
        password = generator_.characters(options);
    }
    // Any result still longer than the field is cut; then the use button and the strength display
    // are brought up to date.
    ui->edtPassword->setText(password.left(lengthLimit()));
    edtPasswordChange();
}

// Typing and generating both end here; the use button is enabled only while there is text.
void TPwdGenForm::edtPasswordChange() {
    const QString text = ui->edtPassword->text();
    ui->btnBox->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty());
    ShowPasswordStrength(text, ui->barStrength, ui->lblStrength);
}

void TPwdGenForm::done(int result) {
    // The choices are kept whichever way the dialog closes; the password never is.
    settingsShown().save(settingsFile_);
    QDialog::done(result);
}
