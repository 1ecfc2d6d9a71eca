#pragma once

#include <QDate>
#include <QDateTime>

// Today and now, for the exam countdown, the reminders and the calendar.
// The programs read the system's clock; tests set the date they need.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
