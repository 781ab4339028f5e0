#pragma once

#include <QString>
#include <QVariantList>

// The category list's first entry, which stands for every category at once: "全部". A name the
// accounts are filed under is compared with it, so it is not translated.
const QString& AllCategoriesName();

// The groupkey of the categories' rows in the table syscfg.
const QString& CategoryGroupKey();

// True when `category` (blanks at both ends ignored) is that entry.
bool IsAllCategories(const QString& category);

// The condition that limits the logged-in user's accounts to `category`: empty for every
// category (an empty name or "全部"), else " and accttype=?" with the name appended to `params`.
QString CategoryCondition(const QString& category, QVariantList& params);
