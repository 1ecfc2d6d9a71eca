#include "Clock.h"
#include "DayboardWindow.h"
#include "SongFont.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Month and weekday names, and the clock's format, are the Chinese ones
    // whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString family = songFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
    SystemClock clock;
    Dayboard::DayboardWindow window(clock);
    window.show();
    return app.exec();
}
