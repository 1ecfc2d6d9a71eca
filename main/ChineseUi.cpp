/*
 * Makes Chinese (China) the default locale and installs Qt's own qtbase translation when one is
 * found in Qt's translations folder. It also sets the Song family that songFamily picks as the
 * application font at 12 pixels.
 */
#include "ChineseUi.h"
#include "SongFont.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setUpChineseUi(QApplication& app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // The translator is owned by app. When no file loads, it is deleted and Qt's own texts stay
    // untranslated.
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        QApplication::installTranslator(translator);
    else
        delete translator;

    const QString family = songFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
}
