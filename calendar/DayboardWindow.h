#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class Clock;
class QCalendarWidget;
class QLabel;
class QTimer;

namespace Dayboard {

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
    void Timer1_Timer();

    QLabel* Label1; // the web address, below the client area
    QLabel* Label2; // the mail address, below the client area
    QLabel* Label3; // day number
    QLabel* Label4; // year
    QLabel* Label5; // month
    QLabel* Label6; // weekday
    QLabel* Label7; // clock
    QCalendarWidget* MonthView1;
    QTimer* Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MonthView1_Changed();

    Clock& m_clock;
    UrlOpener m_openUrl;
};

} // namespace Dayboard
