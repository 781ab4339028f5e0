/*
 * Rates a password with the zxcvbn estimate and maps the resulting bits to one of five levels,
 * each with a translatable label.
 */
#include "security/passwordstrength.h"

#include <zxcvbn.h>

#include <QCoreApplication>

namespace security {

Strength PasswordStrength::estimate(const QString& password) {
    Strength result;
    // An empty password skips the library and gives 0 bits at VeryWeak.
    if (password.isEmpty()) return result;
    const QByteArray utf8 = password.toUtf8();
    // The library takes a UTF-8 C string; any negative result is raised to 0.
    result.bits = qMax(0.0, ZxcvbnMatch(utf8.constData(), nullptr, nullptr));
    result.level = levelFor(result.bits);
    return result;
}

// The bounds are half-open, so 39.9 bits is Weak and exactly 40 is Fair.
Strength::Level PasswordStrength::levelFor(double bits) {
    if (bits < WeakFrom) return Strength::VeryWeak;
    if (bits < FairFrom) return Strength::Weak;
    if (bits < StrongFrom) return Strength::Fair;
    if (bits < VeryStrongFrom) return Strength::Strong;
    return Strength::VeryStrong;
}

// The labels are looked up under the "PasswordStrength" context. A level outside the enum gives an
// empty string.
QString PasswordStrength::levelName(Strength::Level level) {
    switch (level) {
        case Strength::VeryWeak:
            return QCoreApplication::translate("PasswordStrength", "很弱");
        case Strength::Weak:
            return QCoreApplication::translate("PasswordStrength", "弱");
        case Strength::Fair:
            return QCoreApplication::translate("PasswordStrength", "中");
        case Strength::Strong:
            return QCoreApplication::translate("PasswordStrength", "强");
        case Strength::VeryStrong:
            return QCoreApplication::translate("PasswordStrength", "很强");
    }
    return QString();
}

}  // namespace security
