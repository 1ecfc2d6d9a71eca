#include "DateText.h"

#include <QRegularExpression>

QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy/M/d"));
}

QDate DateFromText(const QString& text)
{
    // A four-digit year, then month and day behind the same separator twice.
    // A two-digit year is refused rather than read as the first century.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})([/.-])([0-9]{1,2})\\2([0-9]{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return QDate();
    // QDate's constructor yields an invalid date for an impossible day or month.
    return QDate(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
}
