#include "Launcher.h"

#include <QFileInfo>
#include <QProcess>

bool ProcessLauncher::start(const QString& program, const QStringList& arguments, QString* error)
{
    // startDetached only says that it failed; look first, so that the
    // learner hears which of the usual reasons it was.
    const QFileInfo info(program);
    QString reason;
    if (!info.exists())
        reason = QStringLiteral("找不到程序");
    else if (!info.isFile() || !info.isExecutable())
        reason = QStringLiteral("不是可以运行的程序");
    else if (!QProcess::startDetached(program, arguments, info.absolutePath()))
        reason = QStringLiteral("程序无法启动");
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}
