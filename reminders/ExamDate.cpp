#include "ExamDate.h"

#include "DateText.h"

#include <QDir>
#include <QTextBoundaryFinder>

QString ExamFilePath(const QString& appPath)
{
    return QDir(appPath).filePath(QStringLiteral("exam.ini"));
}

std::optional<QString> ExamCountdownCaption(const QStringList& lines, const QDate& today)
{
    // Only "1" exactly: a flag of " 1" or "2" keeps the countdown hidden.
    if (lines.size() < 3 || lines.at(0) != QLatin1String("1"))
        return std::nullopt;
    const QDate exam = DateFromText(lines.at(2));
    if (!exam.isValid())
        return std::nullopt;
    // One pass over both values: a name holding "%2" stays as typed.
    return QStringLiteral("离%1考试还有%2天！").arg(lines.at(1).trimmed(), QString::number(today.daysTo(exam)));
}

ExamSettings ExamSettingsOrDefaults(const QStringList& lines, const QDate& today)
{
    if (lines.size() >= 3 && DateFromText(lines.at(2)).isValid())
        return {lines.at(0), lines.at(1), lines.at(2)};
    return {QStringLiteral("0"), QStringLiteral("雅斯"), DateText(today)};
}

bool ExamNameFits(const QString& name)
{
    // Counted in graphemes, not UTF-16 units: a character outside the basic
    // plane is two units but one character on the screen.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    int characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    return characters <= 5;
}
