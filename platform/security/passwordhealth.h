#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>

#include "security/passwordstrength.h"

namespace security {

// One account as the health check sees it.
struct HealthEntry {
    qint64 id = 0;     // stored key; 0 for a row not yet saved
    int listRow = -1;  // row in the shown list, -1 when the list does not hold it
    QString category;
    QString name;
    QString user;
    QString password;
};

// What is wrong with one account's password (flags).
enum HealthProblem : unsigned {
    EmptyPassword = 1u << 0,
    ReusedPassword = 1u << 1,  // the same password as at least one other account
    WeakPassword = 1u << 2,    // 很弱 or 弱 by the zxcvbn estimate
};

struct HealthFinding {
    int entry = -1;  // index into the checked entries
    unsigned problems = 0;
    int sharedWith = 0;  // other accounts with the same password
    Strength strength;
};

struct HealthReport {
    QVector<HealthFinding> findings;  // in the order of the entries
    int checked = 0;
    int empty = 0;
    int reused = 0;
    int weak = 0;
    bool cancelled = false;
};

// Finds the empty, reused and weak passwords of a list of accounts. Each distinct password is
// estimated once, by as many threads as the machine has cores.
class PasswordHealth {
public:
    // progress(done, total) is called from the calling thread now and then (total = distinct
    // passwords to estimate); cancel, when set, stops the work early.
    static HealthReport check(const QVector<HealthEntry>& entries,
                              const std::function<void(int done, int total)>& progress = {},
                              const std::atomic_bool* cancel = nullptr);
};

}  // namespace security

Q_DECLARE_METATYPE(security::HealthEntry)
