#include "ReminderDates.h"

#include "DateText.h"

#include <QDir>

QString SpecialFilePath(const QString& appPath)
{
    return QDir(appPath).filePath(QStringLiteral("special.ini"));
}

QString ReminderLine(const QDate& date, const QString& text)
{
    // DateText is at most 10 characters, so the ten spaces always cover the
    // 14th character, which the reader skips.
    return DateText(date) + QString(10, u' ') + text;
}

QStringList RemindersDue(const QStringList& lines, const QDate& today)
{
    QStringList due;
    for (const QString& line : lines) {
        if (DateFromText(line.left(13).trimmed()) == today)
            due << line.mid(14).trimmed();
    }
    return due;
}
