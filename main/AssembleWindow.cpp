/*
 * Builds the main window, loading the button pictures first. The portable overload uses one folder
 * for both programs and settings. DesktopProgram sets up Chinese Qt before anything is built, then
 * gives the dialogs the window as parent once it exists.
 */
#include "AssembleWindow.h"

#include "ChineseUi.h"
#include "DeviceOutput.h"
#include "Pictures.h"
#include "SettingsFolder.h"

#include <QApplication>

std::unique_ptr<MainWindow> assembleMainWindow(const ProgramFolders& folders, const WindowParts& parts)
{
    initPictures();
    return std::make_unique<MainWindow>(folders, parts.dialogs, parts.clock, parts.launcher, parts.outputs);
}

std::unique_ptr<MainWindow> assembleMainWindow(const QString& programFolder, const WindowParts& parts)
{
    return assembleMainWindow(ProgramFolders{programFolder, programFolder}, parts);
}

DesktopProgram::DesktopProgram(QApplication& app)
{
    setUpChineseUi(app);
    const QString programFolder = QCoreApplication::applicationDirPath();
    m_window = assembleMainWindow(ProgramFolders{programFolder, SettingsFolder::forSettings(programFolder)},
                                  {m_dialogs, m_clock, m_launcher, [] { return std::make_unique<DeviceOutput>(); }});
    // Only now can the dialogs be parented, because the window they sit over is made by the line
    // above.
    m_dialogs.setParentWidget(m_window.get());
}
