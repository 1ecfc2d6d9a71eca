#include "DayboardWindow.h"

#include "AuthorAddress.h"
#include "Clock.h"
#include "DayTexts.h"
#include "Twips.h"

#include <QCalendarWidget>
#include <QDesktopServices>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace Dayboard {

namespace {

QFont songFont(int pixels, bool bold)
{
    QFont f; // the application's Song-style family
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const QString& text, const QRect& place, const QFont& f, const QColor& colour)
{
    auto* l = new QLabel(text, parent);
    l->setFont(f);
    l->setGeometry(place);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

} // namespace

DayboardWindow::DayboardWindow(Clock& clock, UrlOpener openUrl, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_clock(clock), m_openUrl(openUrl ? std::move(openUrl) : [](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setWindowTitle(QStringLiteral("Vorel日历"));
    setFixedSize(twips(0, 0, 4080, 4755).size());
    const QColor highlight = palette().color(QPalette::Highlight);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::HighlightedText));
    setPalette(background);
    setAutoFillBackground(true);

    // Points to pixels at 96 dots an inch: 14.25 pt is 19 px, 72 pt 96 px, 36 pt 48 px.
    // The date's row is as tall as its font's line, grown about its middle:
    // the designed 17 pixels would cut a CJK font's 19-pixel glyphs.
    const int dateLine = QFontMetrics(songFont(19, true)).height();
    yearLabel = label(this, QStringLiteral("2003"), grownToHeight(twips(480, 120, 1095, 255), dateLine), songFont(19, true), highlight);
    monthLabel = label(this, QStringLiteral("1"), grownToHeight(twips(1560, 120, 615, 255), dateLine), songFont(19, true), highlight);
    weekdayLabel = label(this, QStringLiteral("1"), grownToHeight(twips(2280, 120, 1095, 255), dateLine), songFont(19, true), highlight);
    // Wide enough for the widest two digits of a bold CJK font as well.
    dayLabel = label(this, QStringLiteral("3"), twips(1320, 360, 1575 + 120, 1575), songFont(96, true), Qt::red);

    monthView = new QCalendarWidget(this);
    // It ends where the clock begins: drawn 60 twips taller, as designed, it
    // would lie under the clock's top and lose half of a sixth week.
    monthView->setGeometry(twips(0, 1920, 4065, 2160));
    monthView->setFont(songFont(12, false));
    monthView->setFirstDayOfWeek(Qt::Monday);
    monthView->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    monthView->setAutoFillBackground(true);
    // Six weeks, the weekday row and the month bar must fit in 144 pixels:
    // Qt's rows would need more.
    if (auto* view = monthView->findChild<QTableView*>()) {
        view->verticalHeader()->setMinimumSectionSize(1);
        view->horizontalHeader()->setMinimumSectionSize(1);
    }
    if (auto* bar = monthView->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
        bar->setFixedHeight(20);

    clockLabel = label(this, QStringLiteral("1"), twips(0, 4080, 4095, 735), songFont(48, true), QColor(128, 255, 128));
    QPalette black = clockLabel->palette();
    black.setColor(QPalette::Window, palette().color(QPalette::ButtonText));
    clockLabel->setPalette(black);
    clockLabel->setAutoFillBackground(true);
    // The window reaches down to the clock's bottom, or its digits are cut.
    setFixedHeight(std::max(height(), clockLabel->geometry().bottom() + 1));

    // Below the client area: never seen, as the window cannot grow to show them.
    const QColor inactiveBorder = palette().color(QPalette::Inactive, QPalette::Button);
    webAddressLabel = label(this, QStringLiteral("网址: ") + QString::fromUtf8(AuthorWebAddress), twips(120, 8280, 3495, 255),
                   songFont(12, false), highlight);
    mailAddressLabel = label(this, QStringLiteral("Email: ") + QString::fromUtf8(AuthorMailAddress),
                   twips(4200, 8280, 2535, 255), songFont(12, false), highlight);
    for (QLabel* link : {webAddressLabel, mailAddressLabel}) {
        QPalette p = link->palette();
        p.setColor(QPalette::Window, inactiveBorder);
        link->setPalette(p);
        link->setAutoFillBackground(true);
        link->installEventFilter(this);
    }

    clockTimer = new QTimer(this);
    clockTimer->setInterval(1000);
    connect(clockTimer, &QTimer::timeout, this, &DayboardWindow::TickClock);

    // A day clicked shows at once; a day chosen with the keys shows when the key comes up.
    connect(monthView, &QCalendarWidget::clicked, this, &DayboardWindow::ShowChosenDay);
    monthView->installEventFilter(this);
    for (QWidget* part : monthView->findChildren<QWidget*>())
        part->installEventFilter(this);

    // Load.
    const QDate today = m_clock.today();
    monthView->setSelectedDate(today);
    ShowDate(today);
    clockLabel->setText(TimeText(m_clock.now().time()));
    clockTimer->start();
}

void DayboardWindow::ShowDate(const QDate& d)
{
    dayLabel->setText(DayText(d));
    yearLabel->setText(YearText(d));
    monthLabel->setText(MonthText(d));
    weekdayLabel->setText(WeekdayText(d));
    QPalette palette = dayLabel->palette();
    palette.setColor(QPalette::WindowText, WeekdayColour(d));
    dayLabel->setPalette(palette);
}

void DayboardWindow::TickClock() { clockLabel->setText(TimeText(m_clock.now().time())); }

// Whatever the event says, the calendar's own value is the day to show.
void DayboardWindow::ShowChosenDay() { ShowDate(monthView->selectedDate()); }

QUrl WebLinkTarget(const QString& address)
{
    return QUrl(address + u'/');
}

bool DayboardWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && watched != webAddressLabel && watched != mailAddressLabel)
        ShowChosenDay();
    else if (event->type() == QEvent::MouseButtonRelease && watched == webAddressLabel) {
        m_openUrl(WebLinkTarget(QString::fromUtf8(AuthorWebAddress)));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == mailAddressLabel)
        m_openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(AuthorMailAddress)));
    return QWidget::eventFilter(watched, event);
}

} // namespace Dayboard
