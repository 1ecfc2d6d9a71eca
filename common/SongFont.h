#pragma once

#include <QFontDatabase>
#include <QString>
#include <QStringList>

// The Song-style typeface the windows are designed in: the first of these that
// is installed, or an empty name (the application's default) when none is.
inline QString songFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Micro Hei"})
        if (installed.contains(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    return {};
}
