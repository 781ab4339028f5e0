#pragma once

#include <QString>

namespace testing_support {

// The user a new data file starts with, and his password.
inline const QString kAdmin = QStringLiteral("管理员");
inline const QString kAdminPwd = QStringLiteral("357159");

}  // namespace testing_support
