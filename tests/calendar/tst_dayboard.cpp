/*
 * Checks the desk calendar window and the text helpers it draws with, under a Chinese default
 * locale. Each window is built on a FixedClock, so today and the time are known. Clicks and key
 * presses go to the table view inside the month calendar. The date labels are then compared with
 * what DayText, YearText, MonthText, WeekdayText and WeekdayColour give for the selected date. The
 * clock test moves the FixedClock and waits for the window's one-second timer to pick up the new
 * time, and the link labels are checked through an opener callback that only records the URLs it
 * is handed.
 */
#include "AuthorAddress.h"
#include "DayboardWindow.h"
#include "DayTexts.h"
#include "SeamFakes.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Dayboard;

// The desk calendar under the offscreen platform, its clock standing where the test puts it.
class TestDayboard : public QObject {
    Q_OBJECT

    struct Shown {
        QString day, year, month, weekday;
        QColor colour;
    };
    // Reads back the four date labels and the day label's text colour: the state the selection
    // tests compare against.
    static Shown shown(const DayboardWindow& w)
    {
        return {w.dayLabel->text(), w.yearLabel->text(), w.monthLabel->text(), w.weekdayLabel->text(),
                w.dayLabel->palette().color(QPalette::WindowText)};
    }
    // The expected values come from the same helpers that dateTexts checks against fixed strings.
    // A selection test therefore proves only that the labels track the selected date, not the
    // wording.
    static void compareShown(const DayboardWindow& w, const QDate& d)
    {
        const Shown s = shown(w);
        QCOMPARE(s.day, DayText(d));
        QCOMPARE(s.year, YearText(d));
        QCOMPARE(s.month, MonthText(d));
        QCOMPARE(s.weekday, WeekdayText(d));
        QCOMPARE(s.colour, WeekdayColour(d));
    }
    // The day grid is the QTableView that QCalendarWidget keeps as a child. findChild returns null
    // when there is none, which only chooseByClick verifies before use.
    static QTableView* days(DayboardWindow& w) { return w.monthView->findChild<QTableView*>(); }

private slots:
    // Every expected text in the data rows is in the Chinese format, so the default locale is set
    // once before any test runs. clockText switches it away and back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void dateTexts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QColor>("colour");
        // Each weekday row carries its own expected colour. The leap-day row below falls on a
        // Sunday and must share the Sunday row's colour.
        QTest::newRow("Monday, no leading zeros") << QDate(2004, 3, 1) << "2004年" << "3月" << "1" << "星期一" << QColor(255, 255, 0);
        QTest::newRow("Tuesday") << QDate(2026, 12, 15) << "2026年" << "12月" << "15" << "星期二" << QColor(255, 0, 255);
        QTest::newRow("Wednesday") << QDate(2026, 12, 16) << "2026年" << "12月" << "16" << "星期三" << QColor(128, 0, 128);
        QTest::newRow("Thursday, 31 December") << QDate(2026, 12, 31) << "2026年" << "12月" << "31" << "星期四" << QColor(128, 128, 0);
        QTest::newRow("Friday") << QDate(2026, 12, 18) << "2026年" << "12月" << "18" << "星期五" << QColor(0, 255, 255);
        QTest::newRow("Saturday") << QDate(2026, 12, 19) << "2026年" << "12月" << "19" << "星期六" << QColor(0, 255, 0);
        QTest::newRow("Sunday") << QDate(2026, 12, 13) << "2026年" << "12月" << "13" << "星期日" << QColor(255, 0, 0);
        QTest::newRow("29 February") << QDate(2004, 2, 29) << "2004年" << "2月" << "29" << "星期日" << QColor(255, 0, 0);
    }
    void dateTexts()
    {
        QFETCH(QDate, date);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, weekday);
        QFETCH(QColor, colour);
        QCOMPARE(YearText(date), year);
        QCOMPARE(MonthText(date), month);
        QCOMPARE(DayText(date), day);
        QCOMPARE(WeekdayText(date), weekday);
        QCOMPARE(WeekdayColour(date), colour);
    }

    void clockText()
    {
        // Under the Chinese locale the hour is padded to two digits, and a 24-hour clock is used.
        QCOMPARE(TimeText(QTime(9, 5, 7)), QString("09:05:07"));
        QCOMPARE(TimeText(QTime(23, 59, 59)), QString("23:59:59"));
        // The default is put back before the comparison. A failing QCOMPARE returns from the test
        // at once, and it would otherwise leave English behind for every later test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString english = TimeText(QTime(21, 5, 7));
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QCOMPARE(english, QString("9:05:07 PM"));
    }

    // At load the calendar and the labels both show today, and the clock the time.
    void loadShowsToday()
    {
        FixedClock clock; // Saturday 2026-12-12, 09:30:00
        DayboardWindow w(clock);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("Vorel日历"));
        // The designed size, reaching down to the clock's bottom.
        QCOMPARE(w.width(), 272);
        QVERIFY(w.height() >= 317);
        QCOMPARE(w.monthView->selectedDate(), QDate(2026, 12, 12));
        QCOMPARE(w.monthView->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(w.dayLabel->text(), QString("12"));
        QCOMPARE(w.yearLabel->text(), QString("2026年"));
        QCOMPARE(w.monthLabel->text(), QString("12月"));
        QCOMPARE(w.weekdayLabel->text(), QString("星期六"));
        // The Saturday colour, the same one the Saturday row of dateTexts expects.
        QCOMPARE(w.dayLabel->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(w.clockLabel->text(), QString("09:30:00"));
        QCOMPARE(w.clockLabel->palette().color(QPalette::WindowText), QColor(128, 255, 128));
        // The timer must already run at load with a one-second interval. clockTicks relies on it
        // to notice a moved clock within its 2.5 s wait.
        QVERIFY(w.clockTimer->isActive());
        QCOMPARE(w.clockTimer->interval(), 1000);
        // The sixth week stands whole above the clock.
        QTableView* view = days(w);
        // With the weekday header as row 0 of the grid's model, row 6 is the sixth week. Column 0
        // is its Monday, since the week starts on Monday.
        const QRect sixthWeek = view->visualRect(view->model()->index(6, 0));
        QVERIFY(sixthWeek.height() >= w.monthView->fontMetrics().height());
        // Mapped from the viewport into window coordinates, the cell's bottom must lie above the
        // clock label's top, so the clock never covers the last week.
        QVERIFY(view->viewport()->mapTo(&w, sixthWeek.bottomLeft()).y() < w.clockLabel->y());
    }

    // A click shows the clicked day at once.
    void chooseByClick()
    {
        FixedClock clock;
        DayboardWindow w(clock);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableView* view = days(w);
        QVERIFY(view);
        QList<QDate> chosen;
        // Two cells far apart in the grid. The checks after the loop require the two clicks to
        // pick different days, and the last one to differ from the clock's day.
        for (auto [row, column] : {std::pair{2, 0}, std::pair{5, 6}}) {
            const QRect cell = view->visualRect(view->model()->index(row, column));
            // The click goes to the viewport, which is where the table view receives mouse events,
            // at the centre of the cell.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            chosen << w.monthView->selectedDate();
            compareShown(w, chosen.last());
        }
        QVERIFY(chosen[0] != chosen[1]);
        QVERIFY(chosen[1] != QDate(2026, 12, 12));
    }

    // A day chosen with the keys shows when the key is released.
    void chooseByKeys()
    {
        FixedClock clock;
        DayboardWindow w(clock);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableView* view = days(w);
        QTest::keyPress(view, Qt::Key_Right);
        QCOMPARE(w.monthView->selectedDate(), QDate(2026, 12, 13));
        QCOMPARE(w.weekdayLabel->text(), QString("星期六")); // not yet
        // The release is what updates the labels. After it the day label takes the Sunday colour,
        // checked just below.
        QTest::keyRelease(view, Qt::Key_Right);
        compareShown(w, QDate(2026, 12, 13));
        QCOMPARE(w.dayLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QTest::keyClick(view, Qt::Key_Down); // into next year
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        // Each Down moves the selection one week on, so three of them add 21 days to the Sunday
        // and cross into January of the next year. Each keyClick is a full press and release, so
        // the labels follow every step.
        compareShown(w, QDate(2027, 1, 3));
    }

    // The clock follows the timer; past midnight the date labels keep their day.
    void clockTicks()
    {
        FixedClock clock;
        DayboardWindow w(clock);
        // The window is never shown here, yet its timer ticks and reads the clock. A moved `at` is
        // therefore seen within one 1 s tick, well inside the 2.5 s timeout.
        clock.at = QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59));
        QTRY_COMPARE_WITH_TIMEOUT(w.clockLabel->text(), QString("23:59:59"), 2500);
        clock.at = QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1));
        QTRY_COMPARE_WITH_TIMEOUT(w.clockLabel->text(), QString("00:00:01"), 2500);
        // Only the clock label follows the time. After midnight the date labels still show the
        // earlier day, so a tick does not reselect today.
        compareShown(w, QDate(2026, 12, 12));
    }

    // The web link always puts "/" after the address, also after one that ends in "/".
    void webLinkTarget_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("bare host") << "https://vorel.example.org" << "https://vorel.example.org/";
        QTest::newRow("ends in /") << "https://vorel.example.org/" << "https://vorel.example.org//";
        QTest::newRow("a page") << "http://example.org/vorel/index.html" << "http://example.org/vorel/index.html/";
    }
    void webLinkTarget()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QCOMPARE(Dayboard::WebLinkTarget(address).toString(), opened);
    }

    // The two address labels open the web page and a mail to the author.
    void links()
    {
        FixedClock clock;
        QList<QUrl> opened;
        // The second constructor argument takes the place of opening a link. Each URL handed to it
        // is appended to `opened`, in click order.
        DayboardWindow w(clock, [&](const QUrl& url) { opened << url; });
        QVERIFY(w.webAddressLabel->y() >= w.height() && w.mailAddressLabel->y() >= w.height()); // out of sight
        QTest::mouseClick(w.webAddressLabel, Qt::LeftButton);
        QTest::mouseClick(w.mailAddressLabel, Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        // The web label's target is the author's web address with "/" appended, the same rule
        // webLinkTarget checks.
        QCOMPARE(opened[0], QUrl(QString(AuthorWebAddress) + "/"));
        QCOMPARE(opened[0].scheme(), QString("https"));
        QCOMPARE(opened[1].scheme(), QString("mailto"));
        // The mail label's text ends with the mailto URL's path, which is the mail address itself.
        QVERIFY(w.mailAddressLabel->text().endsWith(opened[1].path()));
    }
};

QTEST_MAIN(TestDayboard)
#include "tst_dayboard.moc"
