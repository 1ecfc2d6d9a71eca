#pragma once

#include <QString>
#include <QStringList>

// Numbered texts of different lengths, each one recognisable whole: the
// first line names the version, and every later line repeats its number.
inline QString noteVersion(int n)
{
    QStringList lines{QStringLiteral("第%1版").arg(n)};
    const int count = 500 + (n % 7) * 700;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1 听写练习 dictation %2").arg(n).arg(i);
    return lines.join(u'\n');
}

// The version a text is, or 0 when it is none of them whole.
inline int noteVersionOf(const QString& text)
{
    const QString first = text.section(u'\n', 0, 0);
    if (!first.startsWith(QStringLiteral("第")) || !first.endsWith(QStringLiteral("版")))
        return 0;
    const int n = first.mid(1, first.size() - 2).toInt();
    return n > 0 && text == noteVersion(n) ? n : 0;
}
