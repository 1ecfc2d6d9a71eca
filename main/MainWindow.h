#pragma once

#include "PathLabel.h"
#include "PlayerView.h"
#include "RecentLessons.h"
#include "StudySettings.h"

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class AboutWindow;
class AudioOutput;
class Clock;
class Dialogs;
class Engine;
class HelpWindow;
class Launcher;
class ListManager;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QShortcut;
class QSlider;
class QWindow;
class StreamPlayer;
class WaveDevice;

// The main window of rivazezi: the player's display, its ten picture buttons
// with their hidden access-key buttons, the listening speed's keys, and the
// menus. The engine owns the player's state; this window shows it and sends
// it the learner's commands.
// The two folders a main window works with: the program folder, whose app/
// holds the companion programs, and the folder of the settings files (the
// same folder for a portable copy; see SettingsFolder).
struct ProgramFolders {
    QString program;
    QString settings;
};

class MainWindow : public QMainWindow, public PlayerView {
    Q_OBJECT
public:
    using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

    // The clock gives today's date to the reminders; the launcher starts the
    // companion programs.
    MainWindow(const ProgramFolders& folders, Dialogs& dialogs, Clock& clock, Launcher& launcher,
               const AudioOutputFactory& outputs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Folders fixed at start-up: where the settings files live, and the
    // companion programs (app/ of the program folder).
    QString SettingsDir;
    QString PathIniFile;
    QString StudyIniFile;
    QString RecentIniFile;
    QString ToolsFolder;

    Engine& engine() { return *m_engine; }
    // `name` in the settings folder: how every settings file is found.
    QString settingsFile(const QString& name) const;

    void OpenVoiceFile();
    // The File menu's "打开文件列表": plays a voice list from its first entry.
    void OpenVoiceList();
    // What the two do with the file chosen: play it, its folder remembered.
    void PlayRecording(const QString& path);
    void PlayListFile(const QString& listPath);
    // Files given on the command line or by a second start ("Open with"):
    // one recording plays as 打开文件 plays it, one .lst as 打开文件列表,
    // several recordings as a voice list in the order given. Nothing given
    // leaves the player as it is.
    void OpenGivenFiles(const QStringList& paths);
    // The File menu's "生成文件列表": the list manager, while it is shown.
    void ShowListManager();
    // The System menu's "复读设置": speed, pause between passes, passes, marks in pauses.
    void ShowRepeatSettings();
    // The File menu's "继续上次的学习" (0) and the entries of "最近的学习".
    void ResumeLesson(int index);
    // Keeps the lesson under way first in recent.ini.
    void RememberLesson();
    ListManager* listManager() const { return m_listManager.get(); }
    void ExitProgram();
    // The Help menu's windows, and the companion programs of the Functions menu.
    void ShowHelp();
    void ShowAbout();
    void StartTool(const QString& program);
    // What a button of the top row does when pressed, by click, access key or space.
    void press(PlayerButton button);
    QPushButton* button(PlayerButton which) const;
    // The access key that presses it; null for repeat, which space presses.
    QPushButton* accessKey(PlayerButton which) const;

    // PlayerView
    void setStatusText(const QString& text) override;
    void setPositionText(const QString& text) override;
    void setLengthText(const QString& text) override;
    void setSliderValue(int value) override;
    void setSliderMaximum(int maximum) override;
    void showLamp(Lamp lamp) override;
    void setButtonEnabled(PlayerButton button, bool enabled) override;
    void focusButton(PlayerButton button) override;
    void showFile(const QString& path) override;
    bool isWindowEnabled() const override;
    void setWindowEnabled(bool enabled) override;

    // The top row, left to right.
    QPushButton* playButton;
    QPushButton* repeatButton;
    QPushButton* stopButton;
    QPushButton* pauseButton;
    QPushButton* openButton;
    QPushButton* continueButton;
    QPushButton* forwardButton;
    QPushButton* backButton;
    QPushButton* toEndButton;
    QPushButton* exitButton;
    // Access keys: buttons below the client area, never seen, whose Alt+letter presses a button of the top row.
    QPushButton* playKey;
    QPushButton* exitKey;
    QPushButton* toEndKey;
    QPushButton* openKey;
    QPushButton* pauseKey;
    QPushButton* continueKey;
    QPushButton* forwardKey;
    QPushButton* backKey;
    QPushButton* stopKey;
    // The listening speed's keys, whatever has the focus: [ slower, ] faster, = normal.
    QShortcut* slowerKey;
    QShortcut* fasterKey;
    QShortcut* normalSpeedKey;
    // While repeating: , and . move the stretch's end, Shift+, and Shift+. its start.
    QShortcut* endEarlierKey;
    QShortcut* endLaterKey;
    QShortcut* startEarlierKey;
    QShortcut* startLaterKey;
    static constexpr int kMarkStepMs = 100;
    QSlider* positionSlider;
    QLabel* displayPanel; // the black panel behind the lamp and the texts
    PathLabel* fileLabel; // the recording's whole path; a long one shows its end
    QLabel* statusLabel;
    QLabel* countdownLabel;
    QLabel* positionLabel;
    QLabel* timeSeparator;
    QLabel* lengthLabel;
    QLabel* speedLabel; // "×0.80" while the speed is not normal
    QLabel* blueLamp;
    QLabel* greenLamp;
    QLabel* redLamp;
    WaveDevice* waveDevice;
    StreamPlayer* streamPlayer;

    // Menus and their entries.
    QMenu* fileMenu;
    QAction *openFileAction, *resumeLessonAction, *playListAction, *makeListAction, *exitAction;
    QMenu* recentMenu; // "最近的学习"
    QMenu* toolsMenu;
    QAction *calendarAction, *notebookAction;
    QMenu* systemMenu;
    QAction *examDateAction, *specialDatesAction, *repeatSettingsAction;
    QMenu* helpMenu;
    QAction *helpAction, *aboutAction;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    // Start-up, before the window is first shown: folders, reminders, the idle player.
    void loadAtStartUp();
    // The window has the focus back: the player's focus, and the lamp, as its state says.
    void activate(bool restoreLamp = true);
    static bool isDialog(const QWindow* window);
    // The open dialog, started in the folder path.ini remembers; empty when cancelled.
    QString ChooseFileToOpen(const QString& filter);
    // path.ini keeps the folder of the file chosen; a failed write is reported.
    void RememberFolderOf(const QString& chosen);
    // Sets the listening speed, shows it and saves it in study.ini.
    void ChangeSpeed(int percent);
    void showSpeed();
    void applyRepeatChoices(const StudySettings::RepeatChoices& choices);
    void showRecentLessons();
    void ShowExamCountdown();
    void ShowSpecialReminders();
    void connectHelpAndTools();

    Dialogs& m_dialogs;
    Clock& m_clock;
    Launcher& m_launcher;
    QFont m_countdownFont; // the countdown's font, before a long text makes it smaller
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ListManager> m_listManager;
    QWindow* m_lastFocusWindow = nullptr;
    bool m_lastFocusInDialog = false;
    bool m_activated = false;
    bool m_speedSaveFailureTold = false;
    // recent.ini as read, and whether it may be written (it read whole).
    QList<RecentLessons::Lesson> m_recentLessons;
    bool m_recentWritable = true;
    bool m_recentSaveFailureTold = false;
    bool m_lessonKeptForExit = false; // the exit button kept it before stopping the players
    QTimer m_recentTimer;
    QString m_playListFile; // the voice list playing, empty for a recording opened alone
    QPointer<HelpWindow> m_help;
    QPointer<AboutWindow> m_about;
};
