#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class Clock;
class QCalendarWidget;
class QLabel;
class QTimer;

namespace Dayboard {

// What the web address label opens: the address with "/" after it, whether
// or not it already ends in one.
QUrl WebLinkTarget(const QString& address);

// The desk calendar's one window: the chosen day in large type with its
// year, month and weekday, a month calendar to choose another day, and a
// clock that ticks every second.
class DayboardWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a web or mail address in the desktop's own program.
    using UrlOpener = std::function<void(const QUrl&)>;

    explicit DayboardWindow(Clock& clock, UrlOpener openUrl = {}, QWidget* parent = nullptr);

    // Fills the four date labels and colours the day number for d.
    void ShowDate(const QDate& d);
    void TickClock();

    QLabel* webAddressLabel; // the web address, below the client area
    QLabel* mailAddressLabel; // the mail address, below the client area
    QLabel* dayLabel; // day number
    QLabel* yearLabel; // year
    QLabel* monthLabel; // month
    QLabel* weekdayLabel; // weekday
    QLabel* clockLabel; // clock
    QCalendarWidget* monthView;
    QTimer* clockTimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowChosenDay();

    Clock& m_clock;
    UrlOpener m_openUrl;
};

} // namespace Dayboard
