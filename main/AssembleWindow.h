#pragma once

#include "Clock.h"
#include "Launcher.h"
#include "MainWindow.h"
#include "QtDialogs.h"

#include <memory>

class QApplication;

// What the main window is built on. The learner's program runs on the
// desktop's own (DesktopProgram below); tests and benchmarks put in theirs.
struct WindowParts {
    Dialogs& dialogs;
    Clock& clock;
    Launcher& launcher;
    MainWindow::AudioOutputFactory outputs;
};

// The main window of the program in these folders, built on these parts,
// with the pictures of its buttons loaded.
std::unique_ptr<MainWindow> assembleMainWindow(const ProgramFolders& folders, const WindowParts& parts);
// A portable copy in `programFolder`: its settings files beside its programs.
std::unique_ptr<MainWindow> assembleMainWindow(const QString& programFolder, const WindowParts& parts);

// rivazezi as a learner starts it: Qt set up in Chinese, and the main window
// of the program's own folder, its settings where SettingsFolder puts them,
// on the desktop's dialogs (their boxes over the window), the system clock,
// real program launches and the sound server.
class DesktopProgram {
public:
    explicit DesktopProgram(QApplication& app);
    MainWindow& window() { return *m_window; }

private:
    QtDialogs m_dialogs;
    SystemClock m_clock;
    ProcessLauncher m_launcher;
    std::unique_ptr<MainWindow> m_window;
};
