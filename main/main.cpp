#include "AssembleWindow.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Files given to a second start go to the window already open, which
    // comes to the front; this process then ends without a window.
    const QStringList files = absoluteFileArguments(app.arguments().mid(1));
    SingleInstance instance(QStringLiteral("rivazezi"));
    if (!instance.claim(files))
        return 0;
    DesktopProgram program(app);
    MainWindow& window = program.window();
    QObject::connect(&instance, &SingleInstance::startedAgain, &window, [&window](const QStringList& given) {
        window.showNormal();
        window.raise();
        window.activateWindow();
        window.OpenGivenFiles(given);
    });
    window.show();
    // Once the window is up, so that a message about a file stands over it.
    QTimer::singleShot(0, &window, [&window, files] { window.OpenGivenFiles(files); });
    return app.exec();
}
