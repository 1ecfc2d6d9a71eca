#pragma once

#include <QColor>
#include <QDate>
#include <QString>

// The chosen day written out for the calendar's labels.
namespace Dayboard {

// "2003年": the year in decimal digits.
QString YearText(const QDate& d);
// "7月": the month without a leading zero.
QString MonthText(const QDate& d);
// "9", "31": the day of the month without a leading zero.
QString DayText(const QDate& d);
// "星期一" to "星期日": the week starts on Monday.
QString WeekdayText(const QDate& d);
// The colour of the day number, one for each weekday.
QColor WeekdayColour(const QDate& d);
// The time of day in the locale's time format, with seconds and without the
// time zone: "09:30:05" in Chinese.
QString TimeText(const QTime& time);

} // namespace Dayboard
