#pragma once

#include "PlayerView.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AudioOutput;
class Clock;
class Dialogs;
class Engine;
class AboutWindow;
class HelpWindow;
class ListManager;
class Launcher;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QWindow;
class StreamPlayer;
class WaveDevice;

// The main window of rivazezi: the player's display, its ten picture buttons
// with their hidden accelerator buttons, and the menus. The engine owns the
// player's state; this window shows it and sends it the learner's commands.
class MainWindow : public QMainWindow, public PlayerView {
    Q_OBJECT
public:
    using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

    // `appPath` is the program folder, where the settings files live. The
    // clock gives today's date to the reminders; the launcher starts the
    // companion programs.
    MainWindow(const QString& appPath, Dialogs& dialogs, Clock& clock, Launcher& launcher,
          const AudioOutputFactory& outputs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Folders fixed at start-up.
    QString AppPath;
    QString PathIniFile;
    QString ToolsFolder;
    QString WindowsFolder;

    Engine& engine() { return *m_engine; }

    // The focus rule: space presses what fits the player's state.
    void RefocusPlayer();
    void ShowStateLamp();
    void OpenVoiceFile();
    // The File menu's "打开文件列表": plays a voice list from its first entry.
    void OpenVoiceList();
    // The File menu's "生成文件列表": the list manager, while it is shown.
    void ShowListManager();
    ListManager* listManager() const { return m_listManager.get(); }
    void ExitProgram();
    // The Help menu's windows, and the companion programs of the Functions menu.
    void ShowHelp();
    void ShowAbout();
    void StartTool(const QString& program);
    // The Click of playButton ... stopButton.
    void Click(int command);

    // PlayerView
    void setStatusText(const QString& text) override;
    void setPositionText(const QString& text) override;
    void setLengthText(const QString& text) override;
    void setSliderValue(int value) override;
    void setSliderMaximum(int maximum) override;
    void showLamp(int picture) override;
    void setButtonEnabled(int command, bool enabled) override;
    bool isButtonEnabled(int command) const override;
    void focusButton(int command) override;
    QString currentFile() const override;
    void setCurrentFile(const QString& path) override;
    bool isWindowEnabled() const override;
    void setWindowEnabled(bool enabled) override;

    // Controls.
    QPushButton* playButton;
    QPushButton* exitButton;
    QPushButton* repeatButton;
    QPushButton* toEndButton;
    QPushButton* openButton;
    QPushButton* pauseButton;
    QPushButton* continueButton;
    QPushButton* forwardButton;
    QPushButton* backButton;
    QPushButton* stopButton;
    // Accelerator buttons: below the client area, never seen, their access keys active.
    QPushButton* playKey;
    QPushButton* exitKey;
    QPushButton* toEndKey;
    QPushButton* openKey;
    QPushButton* pauseKey;
    QPushButton* continueKey;
    QPushButton* forwardKey;
    QPushButton* backKey;
    QPushButton* stopKey;
    QSlider* positionSlider;
    QLabel* statusLabel;
    QLabel* fileLabel;
    QLabel* timeSeparator;
    QLabel* displayPanel;
    QLabel* positionLabel;
    QLabel* lengthLabel;
    QLabel* countdownLabel;
    QLabel* blueLamp;
    QLabel* greenLamp;
    QLabel* redLamp;
    WaveDevice* waveDevice;
    StreamPlayer* streamPlayer;

    // Menus and their entries.
    QMenu* a;
    QMenu* x;
    QMenu* s;
    QMenu* d;
    QAction *a2, *b1, *a9, *b2, *a1, *a8;
    QAction *x1, *computer, *aa, *note, *ab, *guess;
    QAction *x2, *spacial;
    QAction *d1, *a4, *a6, *a7, *a5;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void Form_Load();
    void Form_Activate();
    // The open dialog, started in the folder path.ini remembers; empty when cancelled.
    QString ChooseFileToOpen(const QString& filter);
    // path.ini keeps the folder of the file chosen; a failed write is reported.
    void RememberFolderOf(const QString& chosen);
    // Picks the player from the current file's name and starts it.
    void PlayCurrentFile();
    void ShowExamCountdown();
    void ShowSpecialReminders();
    QPushButton* button(int command) const;
    QPushButton* accelerator(int command) const;
    void connectHelpAndTools();

    Dialogs& m_dialogs;
    Clock& m_clock;
    Launcher& m_launcher;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ListManager> m_listManager;
    QWindow* m_lastFocusWindow = nullptr;
    bool m_activated = false;
    QPointer<HelpWindow> m_help;
    QPointer<AboutWindow> m_about;
};
