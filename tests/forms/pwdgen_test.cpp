// The password generator dialog with real clicks and typing: field limits, strength shown as
// the user types or generates, settings kept in cfg.ini (never the password).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "forms/uPwdGen.h"
#include "ini/inifile.h"

namespace {

// Each test gets its own temporary folder, so cfg.ini is absent unless the test or a form writes
// it, and it goes away with the fixture.
class PwdGenTest : public ::testing::Test {
protected:
    // This path is passed to every form, which reads its settings from it on construction.
    QString ini() const { return dir.filePath(QStringLiteral("cfg.ini")); }

    // Looks a widget up by object name and reports the name if none is found.
    template <typename T>
    static T* child(const TPwdGenForm& form, const char* name) {
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Selecting all before typing replaces the old value. Tab then moves focus away, so the spin
    // box commits the typed text the way a keyboard user's edit would.
    static void setSpin(const TPwdGenForm& form, const char* name, int value) {
        QSpinBox* spin = child<QSpinBox>(form, name);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Tab);
    }
    // Space on the focused box, as a keyboard user toggles it.
    static void toggle(const TPwdGenForm& form, const char* name) {
        QCheckBox* box = child<QCheckBox>(form, name);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    // The form's mode follows the current tab; ItsSettingsAreRememberedButNeverThePassword shows
    // the words tab being restored as the saved mode.
    static void showWords(const TPwdGenForm& form) {
        QTabWidget* tabs = child<QTabWidget>(form, "tabMode");
        tabs->setCurrentWidget(child<QWidget>(form, "tabWords"));
    }
    static QString strength(const TPwdGenForm& form) {
        return child<QLabel>(form, "lblStrength")->text();
    }

    QTemporaryDir dir;
};

TEST_F(PwdGenTest, AnAccountPasswordNeverOutgrowsItsFiftyCharacters) {
    // A limit of 50 caps the spin box, the slider, the generated length and the password edit's
    // maxLength alike.
    TPwdGenForm form(ini(), 50);
    form.show();
    EXPECT_EQ(form.lengthLimit(), 50);
    EXPECT_EQ(child<QSpinBox>(form, "spnLength")->maximum(), 50);
    QSlider* slider = child<QSlider>(form, "sldLength");
    slider->setFocus();
    // End moves the slider to its maximum, which the spin box then mirrors as 50.
    QTest::keyClick(slider, Qt::Key_End);  // as far as the field allows
    EXPECT_EQ(child<QSpinBox>(form, "spnLength")->value(), 50);
    EXPECT_EQ(form.password().size(), 50);
    EXPECT_EQ(child<QLineEdit>(form, "edtPassword")->maxLength(), 50);

    // Nine-letter words: five of them and four separators fit, six could not.
    showWords(form);
    // With nine-letter words and a one-character separator, five words take 5 × 9 + 4 = 49
    // characters, while six would take 6 × 9 + 5 = 59 > 50.
    EXPECT_EQ(form.wordLimit(), 5);
    // Asking for 20 words still leaves the spin box at the word limit of 5.
    setSpin(form, "spnWords", 20);
    EXPECT_EQ(child<QSpinBox>(form, "spnWords")->value(), 5);
    // Generation is random, so 200 clicks give many draws for the length bound to hold on.
    for (int i = 0; i < 200; ++i) {
        QTest::mouseClick(child<QPushButton>(form, "btnGenerate"), Qt::LeftButton);
        ASSERT_LE(form.password().size(), 50) << form.password().toStdString();
        // A few words of the list have a hyphen of their own.
        ASSERT_GE(form.password().split(QLatin1Char('-')).size(), 5);
    }
    // A longer separator leaves room for fewer words.
    QLineEdit* sep = child<QLineEdit>(form, "edtSeparator");
    sep->setFocus();
    sep->selectAll();
    // With the three-character separator "-+-", four words take 4 × 9 + 3 × 3 = 45 characters,
    // while five would take 5 × 9 + 4 × 3 = 57 > 50. So the limit drops to 4.
    QTest::keyClicks(sep, QStringLiteral("-+-"));
    EXPECT_EQ(form.wordLimit(), 4);
    EXPECT_EQ(form.password().split(QStringLiteral("-+-")).size(), 4);
    EXPECT_LE(form.password().size(), 50);
    // The limit label has text once the field's limit has cut the word count.
    EXPECT_FALSE(child<QLabel>(form, "lblLimit")->text().isEmpty());
}

TEST_F(PwdGenTest, WithoutALimitTheFullRangeIsOffered) {
    // A limit of 0 means no field limit, giving the full range of 128 characters and 20 words.
    TPwdGenForm form(ini(), 0);
    EXPECT_EQ(form.lengthLimit(), 128);
    EXPECT_EQ(form.wordLimit(), 20);
    setSpin(form, "spnLength", 128);
    EXPECT_EQ(form.password().size(), 128);
}

TEST_F(PwdGenTest, StrengthIsShownAsTheUserTypesOrGenerates) {
    TPwdGenForm form(ini(), 50);
    form.show();
    // A fresh default rates 强 or 很强.
    EXPECT_TRUE(strength(form).contains(QStringLiteral("强"))) << strength(form).toStdString();
    QLineEdit* edit = child<QLineEdit>(form, "edtPassword");
    struct Case {
        QString typed;
        QString word;
    };
    // Each case replaces the whole field, so the rating reflects only the typed text.
    const Case cases[] = {
        {QStringLiteral("password"), QStringLiteral("很弱")},
        {QStringLiteral("x7Hk2mPq"), QStringLiteral("中")},
        {QStringLiteral("a8#kL2pQ9!zX"), QStringLiteral("：强")},
    };
    for (const Case& c : cases) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_TRUE(strength(form).contains(c.word)) << strength(form).toStdString();
        // Every rating also shows a figure marked with "位".
        EXPECT_TRUE(strength(form).contains(QStringLiteral("位")));
    }
    QProgressBar* bar = child<QProgressBar>(form, "barStrength");
    EXPECT_EQ(bar->value(), 4);  // 强: the fourth of five steps
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#7cb342")));

    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // The OK button stays disabled while the password field is empty.
    QPushButton* ok = child<QDialogButtonBox>(form, "btnBox")->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());  // nothing to use
}

// With all four character classes off there is nothing to draw from, so the password is empty.
// Turning digits back on alone yields only digits.
TEST_F(PwdGenTest, EveryClassOffMeansNothingToUse) {
    TPwdGenForm form(ini(), 50);
    for (const char* name : {"chkUpper", "chkLower", "chkDigits", "chkSymbols"})
        child<QCheckBox>(form, name)->setChecked(false);
    EXPECT_TRUE(form.password().isEmpty());
    child<QCheckBox>(form, "chkDigits")->setChecked(true);
    EXPECT_FALSE(form.password().isEmpty());
    for (const QChar c : form.password()) EXPECT_TRUE(c.isDigit());
}

TEST_F(PwdGenTest, ItsSettingsAreRememberedButNeverThePassword) {
    QString used;
    {
        TPwdGenForm form(ini(), 50);
        form.show();
        setSpin(form, "spnLength", 33);
        toggle(form, "chkSymbols");
        toggle(form, "chkLookAlike");
        showWords(form);
        setSpin(form, "spnWords", 4);
        QLineEdit* sep = child<QLineEdit>(form, "edtSeparator");
        sep->setFocus();
        sep->selectAll();
        QTest::keyClicks(sep, QStringLiteral(" "));
        toggle(form, "chkCapitalize");
        // The password is captured before OK so the file can be searched for it.
        used = form.password();
        QTest::mouseClick(child<QDialogButtonBox>(form, "btnBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }
    QFile file(ini());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains(used.toUtf8()));
    // The separator is a space, so each word is also searched for on its own.
    for (const QString& word : used.split(QLatin1Char(' ')))
        EXPECT_FALSE(stored.contains(word.toUtf8())) << word.toStdString();

    // A new form reads back every setting. Symbols and look-alike were each toggled once and load
    // unchecked, so both start checked by default; capitalize was toggled once and loads checked,
    // so it starts unchecked.
    TPwdGenForm again(ini(), 50);
    EXPECT_EQ(child<QTabWidget>(again, "tabMode")->currentWidget(),
              child<QWidget>(again, "tabWords"));
    EXPECT_EQ(child<QSpinBox>(again, "spnLength")->value(), 33);
    EXPECT_FALSE(child<QCheckBox>(again, "chkSymbols")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(again, "chkUpper")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(again, "chkLookAlike")->isChecked());
    EXPECT_EQ(child<QSpinBox>(again, "spnWords")->value(), 4);
    EXPECT_EQ(child<QLineEdit>(again, "edtSeparator")->text(), QStringLiteral(" "));
    EXPECT_TRUE(child<QCheckBox>(again, "chkCapitalize")->isChecked());
    // Four capitalized words, each starting with an uppercase letter, confirm that the words
    // settings apply to the generated password, not only to the widgets.
    const QStringList words = again.password().split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 4);
    for (const QString& w : words) EXPECT_TRUE(w.at(0).isUpper()) << w.toStdString();
}

TEST_F(PwdGenTest, ALengthCutByASmallFieldIsNotForgotten) {
    // The file stores a length of 80, above this form's limit of 50, plus an unrelated Wnd key.
    ini::IniFile file;
    file.writeInteger(QStringLiteral("PwdGen"), QStringLiteral("Length"), 80);
    file.writeString(QStringLiteral("Wnd"), QStringLiteral("Left"), QStringLiteral("7"));
    ASSERT_TRUE(file.save(ini()));
    {
        TPwdGenForm form(ini(), 50);
        EXPECT_EQ(child<QSpinBox>(form, "spnLength")->value(), 50);
        // After cancelling, the file still holds 80 and the Wnd key. The cut to 50 applied only to
        // the widget, so a form without a limit shows 80.
        form.reject();
    }
    const ini::IniFile after = ini::IniFile::load(ini());
    EXPECT_EQ(after.readInteger(QStringLiteral("PwdGen"), QStringLiteral("Length"), 0), 80);
    EXPECT_EQ(after.readString(QStringLiteral("Wnd"), QStringLiteral("Left")), "7");
    TPwdGenForm roomy(ini(), 0);
    EXPECT_EQ(child<QSpinBox>(roomy, "spnLength")->value(), 80);
}

TEST_F(PwdGenTest, DamagedSettingsFallBackToSaneValues) {
    QFile file(ini());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Every value is out of range: mode 7, a length of 100000, all four classes off, -3 words and
    // a malformed separator.
    file.write(
        "[PwdGen]\nMode=7\nLength=100000\nUpper=0\nLower=0\nDigits=0\nSymbols=0\n"
        "Words=-3\nSeparator=%ZZ%20\n");
    file.close();
    TPwdGenForm form(ini(), 50);
    EXPECT_EQ(child<QSpinBox>(form, "spnLength")->value(), 50);
    EXPECT_TRUE(child<QCheckBox>(form, "chkUpper")->isChecked());
    // The out-of-range values fall back: the length is cut to the field limit of 50, uppercase is
    // re-enabled so the classes are not all off, the word count becomes 3, and the mode becomes
    // the characters tab.
    EXPECT_EQ(child<QSpinBox>(form, "spnWords")->value(), 3);
    EXPECT_EQ(child<QTabWidget>(form, "tabMode")->currentWidget(),
              child<QWidget>(form, "tabChars"));
    EXPECT_FALSE(form.password().isEmpty());
}

}  // namespace
