#pragma once

#include <QString>

namespace security {

// The zxcvbn estimate of a password (Debian's libzxcvbn): bits of entropy an attacker who knows
// the usual patterns (words, names, keyboard runs, dates, repeats) still has to guess.
struct Strength {
    enum Level { VeryWeak, Weak, Fair, Strong, VeryStrong };

    double bits = 0;
    Level level = VeryWeak;

    // Weak enough to be listed by the health check (很弱 and 弱).
    bool isWeak() const { return level <= Weak; }
};

class PasswordStrength {
public:
    // Bits below which each level ends: under 28 很弱, under 40 弱, under 65 中, under 100 强.
    static constexpr double WeakFrom = 28;
    static constexpr double FairFrom = 40;
    static constexpr double StrongFrom = 65;
    static constexpr double VeryStrongFrom = 100;

    // Safe to call from several threads at once (the library keeps no state between calls).
    static Strength estimate(const QString& password);
    static Strength::Level levelFor(double bits);
    // 很弱 / 弱 / 中 / 强 / 很强
    static QString levelName(Strength::Level level);
};

}  // namespace security
