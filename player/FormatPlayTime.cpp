/*
 * Splits the milliseconds into minutes, seconds and tenths, and pads each part to a fixed width
 * with leading zeros.
 */
#include "FormatPlayTime.h"

QString FormatPlayTime(qint64 ms)
{
    ms = qMax<qint64>(0, ms);
    const qint64 m = ms / 60000;
    const qint64 s = ms / 1000 - 60 * m;
    // 65432 ms gives m 1, s 5 and t 4, which reads "01:05.4".
    const qint64 t = (ms - 60000 * m - 1000 * s) / 100;
    auto lastDigits = [](qint64 n, int count) { return (QStringLiteral("000") + QString::number(n)).right(count); };
    return (m < 100 ? lastDigits(m, 2) : QString::number(m)) + u':' + lastDigits(s, 2) + u'.' + lastDigits(t, 1);
}
