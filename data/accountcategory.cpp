/*
 * Names the entry that stands for every category and the syscfg group key, and builds the SQL
 * fragment that narrows an account query to one category.
 */
#include "data/accountcategory.h"

#include "data/sqlscript.h"

const QString& AllCategoriesName() {
    static const QString name = QStringLiteral("全部");
    return name;
}

const QString& CategoryGroupKey() {
    static const QString key = QStringLiteral("ACCTTYPE");
    return key;
}

bool IsAllCategories(const QString& category) {
    return TrimBlanks(category) == AllCategoriesName();
}

QString CategoryCondition(const QString& category, QVariantList& params) {
    // The blanks are ignored only for this test: the untrimmed name goes into `params`, so " Mail
    // " matches only a stored category with the same blanks.
    if (TrimBlanks(category).isEmpty() || IsAllCategories(category)) return QString();
    params.append(category);
    return QStringLiteral(" and accttype=?");
}
