#include "AssembleWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    DesktopProgram program(app);
    program.window().show();
    return app.exec();
}
