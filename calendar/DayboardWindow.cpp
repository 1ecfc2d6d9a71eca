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
    l->setGeometry(place);
    l->setFont(f);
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
    Label4 = label(this, QStringLiteral("2003"), twips(480, 120, 1095, 255), songFont(19, true), highlight);
    Label5 = label(this, QStringLiteral("1"), twips(1560, 120, 615, 255), songFont(19, true), highlight);
    Label6 = label(this, QStringLiteral("1"), twips(2280, 120, 1095, 255), songFont(19, true), highlight);
    Label3 = label(this, QStringLiteral("3"), twips(1320, 360, 1575, 1575), songFont(96, true), Qt::red);

    MonthView1 = new QCalendarWidget(this);
    // It ends where the clock begins: drawn 60 twips taller, as designed, it
    // would lie under the clock's top and lose half of a sixth week.
    MonthView1->setGeometry(twips(0, 1920, 4065, 2160));
    MonthView1->setFont(songFont(12, false));
    MonthView1->setFirstDayOfWeek(Qt::Monday);
    MonthView1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthView1->setAutoFillBackground(true);
    // Six weeks, the weekday row and the month bar must fit in 144 pixels:
    // Qt's rows would need more.
    if (auto* view = MonthView1->findChild<QTableView*>()) {
        view->verticalHeader()->setMinimumSectionSize(1);
        view->horizontalHeader()->setMinimumSectionSize(1);
    }
    if (auto* bar = MonthView1->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
        bar->setFixedHeight(20);

    Label7 = label(this, QStringLiteral("1"), twips(0, 4080, 4095, 735), songFont(48, true), QColor(128, 255, 128));
    QPalette black = Label7->palette();
    black.setColor(QPalette::Window, palette().color(QPalette::ButtonText));
    Label7->setPalette(black);
    Label7->setAutoFillBackground(true);

    // Below the client area: never seen, as the window cannot grow to show them.
    const QColor inactiveBorder = palette().color(QPalette::Inactive, QPalette::Button);
    Label1 = label(this, QStringLiteral("网址: ") + QString::fromUtf8(AuthorWebAddress), twips(120, 8280, 3495, 255),
                   songFont(12, false), highlight);
    Label2 = label(this, QStringLiteral("Email: ") + QString::fromUtf8(AuthorMailAddress),
                   twips(4200, 8280, 2535, 255), songFont(12, false), highlight);
    for (QLabel* link : {Label1, Label2}) {
        QPalette p = link->palette();
        p.setColor(QPalette::Window, inactiveBorder);
        link->setPalette(p);
        link->setAutoFillBackground(true);
        link->installEventFilter(this);
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &DayboardWindow::Timer1_Timer);

    // A day clicked shows at once; a day chosen with the keys shows when the key comes up.
    connect(MonthView1, &QCalendarWidget::clicked, this, &DayboardWindow::MonthView1_Changed);
    MonthView1->installEventFilter(this);
    for (QWidget* part : MonthView1->findChildren<QWidget*>())
        part->installEventFilter(this);

    // Load.
    const QDate today = m_clock.today();
    MonthView1->setSelectedDate(today);
    ShowDate(today);
    Label7->setText(TimeText(m_clock.now().time()));
    Timer1->start();
}

void DayboardWindow::ShowDate(const QDate& d)
{
    Label3->setText(DayText(d));
    Label4->setText(YearText(d));
    Label5->setText(MonthText(d));
    Label6->setText(WeekdayText(d));
    QPalette palette = Label3->palette();
    palette.setColor(QPalette::WindowText, WeekdayColour(d));
    Label3->setPalette(palette);
}

void DayboardWindow::Timer1_Timer() { Label7->setText(TimeText(m_clock.now().time())); }

// Whatever the event says, the calendar's own value is the day to show.
void DayboardWindow::MonthView1_Changed() { ShowDate(MonthView1->selectedDate()); }

bool DayboardWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && watched != Label1 && watched != Label2)
        MonthView1_Changed();
    else if (event->type() == QEvent::MouseButtonRelease && watched == Label1) {
        QString web = QString::fromUtf8(AuthorWebAddress);
        if (!web.endsWith(u'/'))
            web += u'/';
        m_openUrl(QUrl(web));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == Label2)
        m_openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(AuthorMailAddress)));
    return QWidget::eventFilter(watched, event);
}

} // namespace Dayboard
