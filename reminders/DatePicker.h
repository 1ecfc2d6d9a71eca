#pragma once

#include <QDateEdit>
#include <QRect>

// The date field of the reminder windows: year/month/day without leading
// zeros, with a month calendar to pick from.
//
// A whole date typed in gives that date. Qt's field takes typing one part at
// a time: over a selection of the whole text it refuses the year's digits,
// and once a part is full it moves on by itself, so that the "/" typed next
// skips the following part as well ("2027/1/2" over 2026/12/12 gave
// 2026/1/2, or typed into the year 2027/12/12). Here typing over a selection
// starts at the part where the selection starts, and a "/" right after the
// field has moved on by itself is taken as already done.
class DatePicker : public QDateEdit {
public:
    explicit DatePicker(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The last key typed filled its part and the field moved on to the next.
    bool m_movedOnByTyping = false;
};

inline QDateEdit* makeDatePicker(QWidget* parent, const QRect& place)
{
    auto* picker = new DatePicker(parent);
    picker->setGeometry(place);
    return picker;
}
