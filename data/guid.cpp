/*
 * Turns a random UUID into 32 upper-case hex digits; a null UUID gives an empty string.
 */
#include "data/guid.h"

#include <QUuid>

QString NewGuidStr() {
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) return QString();
    QString text = id.toString(QUuid::WithBraces).toUpper();
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    text.remove(QLatin1Char('-'));
    return text;
}
