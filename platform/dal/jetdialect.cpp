#include "dal/jetdialect.h"

namespace dal {
QString translateJet(const QString& sql) { return sql; }
}  // namespace dal
