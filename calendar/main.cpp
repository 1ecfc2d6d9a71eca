#include "Clock.h"
#include "DayboardWindow.h"
#include "SingleInstance.h"
#include "SongFont.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // One calendar: a second start brings the open one to the front.
    SingleInstance instance(QStringLiteral("dayboard"));
    if (!instance.claim({}))
        return 0;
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
    QObject::connect(&instance, &SingleInstance::startedAgain, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
