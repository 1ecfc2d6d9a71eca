#include "DayTexts.h"

#include <QLocale>
#include <QRegularExpression>

namespace Dayboard {

namespace {

struct Weekday {
    const char* name;
    QColor colour;
};

// Monday first, as QDate::dayOfWeek counts.
const Weekday& weekday(const QDate& d)
{
    static const Weekday table[7] = {
        {"星期一", QColor(255, 255, 0)}, {"星期二", QColor(255, 0, 255)}, {"星期三", QColor(128, 0, 128)},
        {"星期四", QColor(128, 128, 0)}, {"星期五", QColor(0, 255, 255)}, {"星期六", QColor(0, 255, 0)},
        {"星期日", QColor(255, 0, 0)},
    };
    return table[d.dayOfWeek() - 1];
}

} // namespace

QString YearText(const QDate& d) { return QString::number(d.year()) + QStringLiteral("年"); }
QString MonthText(const QDate& d) { return QString::number(d.month()) + QStringLiteral("月"); }
QString DayText(const QDate& d) { return QString::number(d.day()); }
QString WeekdayText(const QDate& d) { return QString::fromUtf8(weekday(d).name); }
QColor WeekdayColour(const QDate& d) { return weekday(d).colour; }

QString TimeText(const QTime& time)
{
    // The long format is the one with seconds; a clock on the desk has no use
    // for the time zone that some locales add to it.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.replace(zone, QStringLiteral(" "));
    return QLocale().toString(time, format.trimmed());
}

} // namespace Dayboard
