#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// special.ini in the program folder: one reminder a line, its date as
// DateText, ten spaces, then the reminder's text as typed.
QString SpecialFilePath(const QString& appPath);

// A line as the special-date window writes it.
QString ReminderLine(const QDate& date, const QString& text);

// The texts of the reminders dated today, in file order. A line's date is
// its first 13 characters and its text everything from the 15th on, both
// without surrounding spaces; a date matches when it reads as today in any
// form DateText reads, so files from older systems ("2026-12-12",
// "2026.12.12", zero-padded) still remind. A year is part of the date: last
// year's note does not come back.
QStringList RemindersDue(const QStringList& lines, const QDate& today);
