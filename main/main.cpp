#include "ChineseUi.h"
#include "DeviceOutput.h"
#include "Form1.h"
#include "Pictures.h"
#include "QtDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    initPictures();
    setUpChineseUi(app);
    QtDialogs dialogs;
    Form1 window(QCoreApplication::applicationDirPath(), dialogs, [] { return std::make_unique<DeviceOutput>(); });
    dialogs.setParentWidget(&window);
    window.show();
    return app.exec();
}
