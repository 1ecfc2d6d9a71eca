#include "AssembleWindow.h"

#include "ChineseUi.h"
#include "DeviceOutput.h"
#include "Pictures.h"

#include <QApplication>

std::unique_ptr<MainWindow> assembleMainWindow(const QString& programFolder, const WindowParts& parts)
{
    initPictures();
    return std::make_unique<MainWindow>(programFolder, parts.dialogs, parts.clock, parts.launcher, parts.outputs);
}

DesktopProgram::DesktopProgram(QApplication& app)
{
    setUpChineseUi(app);
    m_window = assembleMainWindow(QCoreApplication::applicationDirPath(),
                                  {m_dialogs, m_clock, m_launcher, [] { return std::make_unique<DeviceOutput>(); }});
    m_dialogs.setParentWidget(m_window.get());
}
