#include "ChineseUi.h"
#include "Clock.h"
#include "DeviceOutput.h"
#include "MainWindow.h"
#include "Launcher.h"
#include "Pictures.h"
#include "QtDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    initPictures();
    setUpChineseUi(app);
    QtDialogs dialogs;
    SystemClock clock;
    ProcessLauncher launcher;
    MainWindow window(QCoreApplication::applicationDirPath(), dialogs, clock, launcher, [] { return std::make_unique<DeviceOutput>(); });
    dialogs.setParentWidget(&window);
    window.show();
    return app.exec();
}
