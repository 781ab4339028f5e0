/*
 * Rates a password with the shared strength estimator and shows the outcome in two widgets: the
 * bar fills one step per level in that level's colour, and the label names the level and its bits.
 */
#include "forms/strengthview.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "security/passwordstrength.h"

namespace {
// 很弱 … 很强, red to green.
const char* const kLevelColours[] = {"#d32f2f", "#f57c00", "#fbc02d", "#7cb342", "#2e7d32"};
}  // namespace

void ShowPasswordStrength(const QString& password, QProgressBar* bar, QLabel* label) {
    using security::PasswordStrength;
    bar->setMaximum(5);
    if (password.isEmpty()) {
        bar->setValue(0);
        label->setText(QCoreApplication::translate("PasswordStrength", "没有密码"));
        return;
    }
    const security::Strength strength = PasswordStrength::estimate(password);
    const int level = int(strength.level);
    // The bar runs from 0 to 5 and each level counts one above itself, so level 0 still fills one
    // step and only an empty password leaves the bar empty.
    bar->setValue(level + 1);
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }")
                           .arg(QLatin1String(kLevelColours[level])));
    label->setText(QCoreApplication::translate("PasswordStrength", "强度：%1（%2 位）")
                       .arg(PasswordStrength::levelName(strength.level))
                       .arg(int(strength.bits)));
}
