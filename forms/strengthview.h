#pragma once

#include <QString>

class QLabel;
class QProgressBar;

// Shows the strength estimate of a password on a coloured bar (one step per level) and a label
// ("强度：强（62 位）"), or "没有密码" for an empty one. Used wherever a password or passphrase
// is chosen, so that every place rates it alike.
void ShowPasswordStrength(const QString& password, QProgressBar* bar, QLabel* label);
