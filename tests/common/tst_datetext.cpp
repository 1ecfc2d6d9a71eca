/*
 * Checks DateText and DateFromText, which turn a QDate into year/month/day text and back. Rows of
 * dateText_data are checked in both directions, so whatever is written must read back as the same
 * date. dateFromText_data covers the separators and spacing the reader accepts, and the malformed
 * or impossible dates it turns into an invalid QDate.
 */
#include "DateText.h"

#include <QTest>

class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void dateText_data();
    void dateText();
    void dateFromText_data();
    void dateFromText();
};

void TestDateText::dateText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    // DateText writes month and day without leading zeros, as every row here shows, and separates
    // them with slashes.
    QTest::newRow("no padding") << QDate(2027, 6, 2) << QStringLiteral("2027/6/2");
    QTest::newRow("longest") << QDate(2027, 12, 31) << QStringLiteral("2027/12/31");
    QTest::newRow("leap day") << QDate(2028, 2, 29) << QStringLiteral("2028/2/29");
}

// Written text reads back as the same date.
void TestDateText::dateText()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(DateText(date), text);
    QCOMPARE(DateFromText(text), date);
}

void TestDateText::dateFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    const QDate june12(2027, 6, 12);
    QTest::newRow("slashes") << QStringLiteral("2027/6/12") << june12;
    // The reader is looser than the writer: dashes, dots and zero padding all parse, though
    // DateText writes only slashes.
    QTest::newRow("dashes, zeros") << QStringLiteral("2027-06-12") << june12;
    QTest::newRow("dots") << QStringLiteral("2027.6.12") << june12;
    QTest::newRow("zero-padded day") << QStringLiteral("2027/6/02") << QDate(2027, 6, 2);
    // Outer whitespace, including a trailing carriage return, is dropped before parsing.
    QTest::newRow("surrounding spaces") << QStringLiteral("  2027/6/12 \r") << june12;

    // Every row from here on expects an invalid date, for impossible calendar dates as well as for
    // malformed text.
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("Feb 30") << QStringLiteral("2027/2/30") << QDate();
    QTest::newRow("Feb 29, not leap") << QStringLiteral("2027/2/29") << QDate();
    QTest::newRow("month 13") << QStringLiteral("2027/13/1") << QDate();
    QTest::newRow("day 0") << QStringLiteral("2027/6/0") << QDate();
    QTest::newRow("trailing garbage") << QStringLiteral("2027/6/12x") << QDate();
    QTest::newRow("extra part") << QStringLiteral("2027/6/12/1") << QDate();
    QTest::newRow("missing day") << QStringLiteral("2027/6") << QDate();
    QTest::newRow("two-digit year") << QStringLiteral("27/6/12") << QDate();
    // All separators in one text must be the same character.
    QTest::newRow("mixed separators") << QStringLiteral("2027/6-12") << QDate();
    QTest::newRow("spaces as separators") << QStringLiteral("2027 6 12") << QDate();
    QTest::newRow("inner space") << QStringLiteral("2027/6/ 12") << QDate();
    QTest::newRow("sign") << QStringLiteral("2027/+6/12") << QDate();
    QTest::newRow("words") << QStringLiteral("next june") << QDate();
}

void TestDateText::dateFromText()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const QDate read = DateFromText(text);
    // Only validity is compared for the invalid rows. A date is compared by value only when a
    // valid one is expected.
    QCOMPARE(read.isValid(), date.isValid());
    if (date.isValid())
        QCOMPARE(read, date);
}

QTEST_APPLESS_MAIN(TestDateText)
#include "tst_datetext.moc"
