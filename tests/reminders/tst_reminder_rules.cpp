/*
 * Data-driven checks of the pure date rules that feed the windows: the countdown caption built
 * from exam.ini's three lines, the settings the exam window starts from, the five-character limit
 * on exam names, which special.ini lines are due on a given day, and how a reminder line is laid
 * out. Every case passes its own today, so no result depends on the system clock. Several
 * RemindersDue rows are built with ReminderLine, so the writer and the reader of reminder lines
 * are checked against each other.
 */
#include "ExamDate.h"
#include "ReminderDates.h"

#include <QTest>

#include <optional>

// The countdown, the exam window's starting values and the reminders due,
// from the lines of exam.ini and special.ini.
class TestReminderRules : public QObject {
    Q_OBJECT

private slots:
    void countdown_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("caption"); // empty: hidden
        const QDate today(2026, 12, 12);
        // Nineteen days left in December plus nine in January give 28.
        QTest::newRow("28 days") << QStringList{"1", "雅斯", "2027/1/9"} << today << "离雅斯考试还有28天！";
        QTest::newRow("exam day") << QStringList{"1", "托福", "2026/12/12"} << today << "离托福考试还有0天！";
        // A past exam is not hidden; the count simply goes negative.
        QTest::newRow("three days after") << QStringList{"1", "托福", "2026/12/9"} << today << "离托福考试还有-3天！";
        // 2027 has 365 days and 2028, with its 29 February, has 366: 365 + 366 = 731.
        QTest::newRow("over a leap day") << QStringList{"1", "GRE", "2028/12/12"} << today << "离GRE考试还有731天！";
        // An empty name leaves the caption without a name rather than hiding it.
        QTest::newRow("empty name") << QStringList{"1", "", "2026/12/13"} << today << "离考试还有1天！";
        QTest::newRow("spaces trimmed") << QStringList{"1", "  四级 ", "2026/12/22"} << today << "离四级考试还有10天！";
        // The name goes into the caption literally; a %2 in it is not replaced by anything else.
        QTest::newRow("name with a placeholder") << QStringList{"1", "%2", "2026/12/17"} << today << "离%2考试还有5天！";
        // The hyphenated yyyy-MM-dd form is read as well as the slashed one.
        QTest::newRow("older date form") << QStringList{"1", "六级", "2026-12-02"} << today << "离六级考试还有-10天！";
        // Only a flag of exactly "1" shows the caption: "0", "2" and a space-padded "1" all hide
        // it.
        QTest::newRow("flag 0") << QStringList{"0", "雅斯", "2027/1/9"} << today << "";
        QTest::newRow("flag 2") << QStringList{"2", "雅斯", "2027/1/9"} << today << "";
        QTest::newRow("flag with a space") << QStringList{" 1", "雅斯", "2027/1/9"} << today << "";
        QTest::newRow("flag 0, broken date") << QStringList{"0", "雅斯", "下个月"} << today << "";
        QTest::newRow("broken date") << QStringList{"1", "雅斯", "下个月"} << today << "";
        QTest::newRow("impossible date") << QStringList{"1", "雅斯", "2027/2/30"} << today << "";
        // Fewer than three lines hide the caption, as does no file at all.
        QTest::newRow("two lines") << QStringList{"1", "雅斯"} << today << "";
        QTest::newRow("no file") << QStringList{} << today << "";
    }
    void countdown()
    {
        QFETCH(QStringList, lines);
        QFETCH(QDate, today);
        QFETCH(QString, caption);
        // A hidden caption is an empty optional; value_or turns it into an empty string so it
        // matches the rows marked empty.
        QCOMPARE(ExamCountdownCaption(lines, today).value_or(QString()), caption);
    }

    // The window opens with the file's values, or with usable ones where the
    // file gives none.
    void examWindowStartsFrom()
    {
        const QDate today(2026, 12, 12);
        // Flag off, the default name, and today written as yyyy/M/d.
        const ExamSettings defaults{"0", "雅斯", "2026/12/12"};
        // Settings are compared through their lines().
        auto same = [](const ExamSettings& a, const ExamSettings& b) { return a.lines() == b.lines(); };
        QVERIFY(same(ExamSettingsOrDefaults({}, today), defaults));
        // Too few lines or an impossible date give all the defaults, never a mix of file values
        // and defaults.
        QVERIFY(same(ExamSettingsOrDefaults({"1", "托福"}, today), defaults));
        QVERIFY(same(ExamSettingsOrDefaults({"1", "托福", "2027/2/30"}, today), defaults));
        // A usable file's first three lines are kept as they are, padding included, and any later
        // line is dropped.
        QVERIFY(same(ExamSettingsOrDefaults({"2", " 托福 ", "2027-06-12", "extra"}, today), {"2", " 托福 ", "2027-06-12"}));
    }

    void examNameCountsCharactersSeen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        QTest::newRow("2 Chinese") << "雅斯" << true;
        QTest::newRow("5 Chinese") << "全国英语四" << true;
        // The limit is five characters; the sixth is refused.
        QTest::newRow("6 Chinese") << "全国英语四级" << false;
        QTest::newRow("5 letters") << "IELTS" << true;
        QTest::newRow("6 letters") << "TOEFLs" << false;
        // An empty name fits.
        QTest::newRow("empty") << "" << true;
        // Two UTF-16 units each, one character on the screen.
        QTest::newRow("5 beyond the basic plane") << "𠀀𠀁𠀂𠀃𠀄" << true;
        // Each e followed by a combining acute shows as one character, so these ten code units
        // count as five and fit.
        QTest::newRow("5 with combining accents") << QString("e\u0301e\u0301e\u0301e\u0301e\u0301") << true;
    }
    void examNameCountsCharactersSeen()
    {
        QFETCH(QString, name);
        QFETCH(bool, fits);
        QCOMPARE(ExamNameFits(name), fits);
    }

    void remindersDue_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("due");
        const QDate today(2026, 12, 12);
        // Text is trimmed, a line with another date is skipped, and due reminders keep file order.
        QTest::newRow("as the window writes them, in file order")
            << QStringList{ReminderLine(today, "考试加油"), ReminderLine(QDate(2026, 12, 13), "明天的"),
                           ReminderLine(today, "   背单词  ")}
            << today << QStringList{"考试加油", "背单词"};
        QTest::newRow("short date") << QStringList{ReminderLine(QDate(2027, 1, 5), "短日期")} << QDate(2027, 1, 5)
                                    << QStringList{"短日期"};
        // The whole date must match, so the same day of an earlier year is not due.
        QTest::newRow("last year's does not come back")
            << QStringList{ReminderLine(QDate(2025, 12, 12), "去年")} << today << QStringList{};
        QTest::newRow("older date forms")
            << QStringList{"2026-12-12          横线", "2026.12.12          圆点"} << today
            << QStringList{"横线", "圆点"};
        // Zero-padded month and day are accepted.
        QTest::newRow("zero-padded") << QStringList{"2027/01/05          补零"} << QDate(2027, 1, 5)
                                     << QStringList{"补零"};
        // A line dated today that is shorter than 15 characters is still due, with empty text.
        QTest::newRow("shorter than 15 characters") << QStringList{"2026/12/12", "2026/12/12   x"} << today
                                                    << QStringList{"", ""};
        // An empty line, a word instead of a date, a day-first date and a date run straight into
        // text are none of them due.
        QTest::newRow("not a date") << QStringList{"", "明天          考试", "12/12/2026    x", "2026/12/12x         y"}
                                    << today << QStringList{};
    }
    void remindersDue()
    {
        QFETCH(QStringList, lines);
        QFETCH(QDate, today);
        QFETCH(QStringList, due);
        QCOMPARE(RemindersDue(lines, today), due);
    }

    // The date takes ten characters at most and ten spaces follow it.
    void reminderLineLayout()
    {
        // The text is not trimmed when written: its own leading space plus the ten give eleven
        // spaces.
        QCOMPARE(ReminderLine(QDate(2026, 12, 12), " 加油"), QString("2026/12/12           加油"));
        // Month and day are not padded, so the text starts earlier, but ten spaces still follow
        // the date.
        QCOMPARE(ReminderLine(QDate(2027, 1, 5), "x"), QString("2027/1/5          x"));
    }
};

// These rules need no widgets, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestReminderRules)
#include "tst_reminder_rules.moc"
