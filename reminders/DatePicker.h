#pragma once

#include <QDateEdit>
#include <QRect>

// The date field of the reminder windows: year/month/day without leading
// zeros, with a month calendar to pick from.
inline QDateEdit* makeDatePicker(QWidget* parent, const QRect& place)
{
    auto* picker = new QDateEdit(parent);
    picker->setGeometry(place);
    picker->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    picker->setCalendarPopup(true);
    return picker;
}
