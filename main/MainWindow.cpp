#include "MainWindow.h"

#include "AboutWindow.h"
#include "AccessKeyButton.h"
#include "AudioOutput.h"
#include "Clock.h"
#include "DatedRemindersWindow.h"
#include "Dialogs.h"
#include "Engine.h"
#include "ExamDate.h"
#include "ExamDateWindow.h"
#include "GbLineFile.h"
#include "HelpWindow.h"
#include "Launcher.h"
#include "FilesLog.h"
#include "ListFile.h"
#include "ListManager.h"
#include "ListeningSpeed.h"
#include "MenuBarKeys.h"
#include "PathIni.h"
#include "PathLabel.h"
#include "PositionSlider.h"
#include "RecentLessons.h"
#include "ReminderDates.h"
#include "SecondaryWindow.h"
#include "SettingsFolder.h"
#include "RepeatSettingsWindow.h"
#include "StreamPlayer.h"
#include "StudySettings.h"
#include "Twips.h"
#include "WaveDevice.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QShowEvent>
#include <QSlider>
#include <QWindow>

#include <algorithm>

namespace {

const QString kVoiceFilter =
    QStringLiteral("语音文件(*.mp3;*.rm;*.ram;*.ra;*.wav)|*.mp3;*.rm;*.ram;*.ra;*.wav");

// The picture at its size, and a dimmed copy for the disabled button: Qt's own
// greying leaves white-on-black pictures (stop, pause) looking enabled.
QIcon buttonIcon(const QString& file, const QSize& size)
{
    const QPixmap normal = QIcon(file).pixmap(size);
    // Drawn for the screen's pixels as the picture is, so that it fills the
    // button at 200 % as well.
    QPixmap dim(normal.size());
    dim.setDevicePixelRatio(normal.devicePixelRatio());
    dim.fill(Qt::black);
    QPainter painter(&dim);
    painter.setOpacity(0.3);
    painter.drawPixmap(0, 0, normal);
    painter.end();
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(dim, QIcon::Disabled);
    return icon;
}

// Text on the black panel. Each label paints its own black background: a
// label that changes ten times a second while playing then repaints alone,
// without the panel, the window and the labels beside it under it. Its size
// is fixed, so that new text asks for no layout either.
// Its box is at least as tall as the font's line.
template <typename Label = QLabel>
Label* displayLabel(QWidget* parent, const QString& text, QRect place, const QColor& colour)
{
    auto* label = new Label(text, parent);
    place = grownToHeight(place, label->fontMetrics().height());
    label->setGeometry(place);
    label->setFixedSize(place.size());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Window, Qt::black);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

MainWindow::MainWindow(const ProgramFolders& folders, Dialogs& dialogs, Clock& clock, Launcher& launcher,
                       const AudioOutputFactory& outputs, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      SettingsDir(folders.settings),
      ToolsFolder(QDir(folders.program).filePath(QStringLiteral("app")) + QDir::separator()),
      m_dialogs(dialogs), m_clock(clock), m_launcher(launcher)
{
    setWindowTitle(QStringLiteral("Vorel复读机 1.6"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.svg")));
    waveDevice = new WaveDevice(outputs(), this);
    streamPlayer = new StreamPlayer(outputs(), this);
    m_engine = std::make_unique<Engine>(*this, *waveDevice, *streamPlayer, m_dialogs);
    buildControls();
    buildMenus();
    connectHelpAndTools();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(waveDevice, &WaveDevice::StatusUpdate, m_engine.get(), &Engine::FollowWave);
    connect(streamPlayer, &StreamPlayer::ended, m_engine.get(), &Engine::StreamEnded);
    connect(waveDevice, &WaveDevice::soundUnavailable, m_engine.get(), &Engine::ReportSoundUnavailable);
    connect(streamPlayer, &StreamPlayer::soundUnavailable, m_engine.get(), &Engine::ReportSoundUnavailable);
    connect(waveDevice, &WaveDevice::decodingFailed, m_engine.get(), &Engine::ReportPlaybackFailure);
    connect(streamPlayer, &StreamPlayer::decodingFailed, m_engine.get(), &Engine::ReportPlaybackFailure);

    // Activation: when the window is first shown and whenever the focus comes
    // back to it from another window of this program, not from another
    // program. Back from a dialog (a file dialog, a message box) it puts only
    // the focus back: the lamp stays as the player shows it.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && window == windowHandle() && (m_lastFocusWindow || !m_activated))
            activate(!m_lastFocusInDialog);
        m_lastFocusWindow = window;
        m_lastFocusInDialog = isDialog(window);
    });

    loadAtStartUp();
}

MainWindow::~MainWindow() = default;

QString MainWindow::settingsFile(const QString& name) const { return SettingsFolder::file(SettingsDir, name); }

void MainWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(twips(0, 0, 5280, 1320).size());
    setCentralWidget(client);

    auto picture = [&](const QRect& place, const char* file, const char* tip) {
        auto* b = new QPushButton(client);
        b->setGeometry(place);
        b->setIconSize(place.size() - QSize(2, 2));
        b->setIcon(buttonIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(file)), b->iconSize()));
        b->setToolTip(QString::fromUtf8(tip));
        return b;
    };
    playButton = picture(twips(120, 120, 255, 285), "play", "开始播放(ALT+S)");
    repeatButton = picture(twips(401, 120, 255, 285), "repeat", "复读(空格键)");
    stopButton = picture(twips(682, 120, 255, 285), "stop", "停止(ALT+X)");
    pauseButton = picture(twips(963, 120, 255, 285), "pause", "暂停(ALT+Z)");
    openButton = picture(twips(1245, 120, 255, 285), "open", "选择声音文件(ALT+C)");
    continueButton = picture(twips(3810, 120, 255, 285), "continue", "继续(空格键)");
    forwardButton = picture(twips(4095, 120, 255, 285), "forward", "快进(ALT+D)");
    backButton = picture(twips(4365, 120, 255, 285), "back", "倒退(ALT+A)");
    toEndButton = picture(twips(4650, 120, 255, 285), "toend", "到最后(Alt+F)");
    exitButton = picture(twips(4920, 120, 255, 285), "exit", "退出(ALT+Q)");

    positionSlider = new PositionSlider(Qt::Horizontal, client);
    positionSlider->setGeometry(twips(1440, 120, 2415, 300));
    positionSlider->setRange(0, 1000);
    positionSlider->setPageStep(5);
    positionSlider->setSingleStep(1);
    positionSlider->setTickPosition(QSlider::NoTicks);
    positionSlider->setToolTip(QStringLiteral("进度栏"));
    // Display only; it never takes the focus away from the button that space should press.
    positionSlider->setFocusPolicy(Qt::NoFocus);

    displayPanel = new QLabel(client);
    displayPanel->setGeometry(twips(120, 600, 5040, 600));
    QPalette panel = displayPanel->palette();
    panel.setColor(QPalette::Window, Qt::black);
    displayPanel->setPalette(panel);
    displayPanel->setAutoFillBackground(true);
    auto lamp = [&](const char* file) {
        auto* p = new QLabel(client);
        p->setGeometry(twips(120, 720, 480, 480));
        p->setPixmap(QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(file))).pixmap(32, 32));
        return p;
    };
    blueLamp = lamp("lamp-blue");
    greenLamp = lamp("lamp-green");
    redLamp = lamp("lamp-red");
    fileLabel = displayLabel<PathLabel>(client, QStringLiteral("语音文件名"), twips(600, 720, 4455, 180), QColor(0, 255, 0));
    // Wide enough for "正在复读..." in a CJK font; it ends where the countdown begins.
    statusLabel = displayLabel(client, QString(), twips(600, 960, 1080, 210), QColor(0, 255, 0));
    countdownLabel = displayLabel(client, QStringLiteral("离雅斯考试还有28天！"), twips(1680, 960, 2055, 255), QColor(255, 255, 0));
    m_countdownFont = countdownLabel->font();
    positionLabel = displayLabel(client, QStringLiteral("00:00.0"), twips(3690, 975, 735, 210), QColor(0, 255, 0));
    timeSeparator = displayLabel(client, QStringLiteral("/"), twips(4320, 975, 120, 210), QColor(0, 255, 0));
    lengthLabel = displayLabel(client, QStringLiteral("00:00.0"), twips(4410, 975, 720, 210), QColor(0, 255, 0));
    // Each time label is as wide as a long lecture's time in this font,
    // "185:07.3": the two stand at the panel's right end, the position
    // against the separator, and the countdown ends where they begin.
    const int timeWidth = positionLabel->fontMetrics().horizontalAdvance(QStringLiteral("185:07.3"));
    // The separator keeps two pixels clear of either time.
    const int separatorWidth = timeSeparator->fontMetrics().horizontalAdvance(u'/') + 4;
    timeSeparator->setAlignment(Qt::AlignCenter);
    const int panelEnd = displayPanel->geometry().right() + 1;
    auto placeAt = [](QLabel* label, int left, int width) {
        label->setFixedWidth(width);
        label->move(left, label->y());
    };
    placeAt(lengthLabel, panelEnd - timeWidth, timeWidth);
    placeAt(timeSeparator, lengthLabel->x() - separatorWidth, separatorWidth);
    placeAt(positionLabel, timeSeparator->x() - timeWidth, timeWidth);
    positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A row grown for the font still ends on the panel.
    for (QLabel* label : {statusLabel, positionLabel, timeSeparator, lengthLabel})
        if (const int over = label->geometry().bottom() - displayPanel->geometry().bottom(); over > 0)
            label->move(label->x(), label->y() - over);
    // The countdown reaches below the panel, where the window shows
    // through; it changes once a day, so it stays transparent. It ends
    // clear of the time.
    countdownLabel->setAutoFillBackground(false);
    countdownLabel->setFixedWidth(positionLabel->x() - 3 - countdownLabel->x());
    countdownLabel->hide();
    // The listening speed, while it is not normal, at the end of the file
    // name's row: the row below is full (status, countdown and times reach
    // into one another already). The file name then ends where it begins
    // (showSpeed), so that no label is drawn over another.
    speedLabel = displayLabel(client, QString(), twips(4455, 720, 600, 180), QColor(0, 255, 0));
    speedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    speedLabel->hide();

    // Alt with a letter presses these; they sit below the client area.
    // Each one runs the Click of the button it stands for by a direct call;
    // only its own enabled state gates it.
    auto hidden = [&](const char* caption, int left, PlayerButton pressed) {
        auto* b = new AccessKeyButton(QString::fromLatin1(caption), client);
        b->setGeometry(twips(left, 3120, 600, 300));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, pressed] { press(pressed); });
        return b;
    };
    playKey = hidden("11 &s", 0, PlayerButton::Play);
    exitKey = hidden("12 &q", 600, PlayerButton::Exit);
    toEndKey = hidden("14 &f", 1200, PlayerButton::ToEnd);
    openKey = hidden("15 &c", 1800, PlayerButton::Open);
    pauseKey = hidden("16 &z", 2400, PlayerButton::Pause);
    continueKey = hidden("17 &Z", 3000, PlayerButton::Continue);
    forwardKey = hidden("18 &d", 3600, PlayerButton::Forward);
    backKey = hidden("19 &a", 4200, PlayerButton::Back);
    stopKey = hidden("20 &x", 4800, PlayerButton::Stop);
    for (int i = 0; i < kPlayerButtonCount; ++i)
        connect(button(PlayerButton(i)), &QPushButton::clicked, this, [this, i] { press(PlayerButton(i)); });

    // Shortcuts of the window, as the access keys are: they work whichever
    // button has the focus, and no button or menu takes these characters.
    // They act on the key going down, so the new speed is heard at once.
    auto speedKey = [&](Qt::Key key, const std::function<int()>& newSpeed) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, newSpeed] { ChangeSpeed(newSpeed()); });
        return shortcut;
    };
    slowerKey = speedKey(Qt::Key_BracketLeft, [this] { return m_engine->speed() - ListeningSpeed::kStep; });
    fasterKey = speedKey(Qt::Key_BracketRight, [this] { return m_engine->speed() + ListeningSpeed::kStep; });
    normalSpeedKey = speedKey(Qt::Key_Equal, [] { return ListeningSpeed::kNormal; });

    // While repeating, a mark put right: , and . move the stretch's end
    // 100 ms earlier or later, with Shift its start. Shift+, arrives as <
    // (with or without Shift among the modifiers, as the platform has it)
    // or as Shift+,: each counts.
    auto markKey = [&](QList<QKeySequence> keys, void (Engine::*move)(int), int deltaMs) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this, [this, move, deltaMs] { (m_engine.get()->*move)(deltaMs); });
        return shortcut;
    };
    endEarlierKey = markKey({QKeySequence(Qt::Key_Comma)}, &Engine::MoveStretchEnd, -kMarkStepMs);
    endLaterKey = markKey({QKeySequence(Qt::Key_Period)}, &Engine::MoveStretchEnd, kMarkStepMs);
    startEarlierKey = markKey({QKeySequence(Qt::Key_Less), QKeySequence(Qt::SHIFT | Qt::Key_Less),
                               QKeySequence(Qt::SHIFT | Qt::Key_Comma)},
                              &Engine::MoveStretchStart, -kMarkStepMs);
    startLaterKey = markKey({QKeySequence(Qt::Key_Greater), QKeySequence(Qt::SHIFT | Qt::Key_Greater),
                             QKeySequence(Qt::SHIFT | Qt::Key_Period)},
                            &Engine::MoveStretchStart, kMarkStepMs);
}

// What each button of the top row runs. The player's commands go to the
// engine, which picks the variant for the current player.
void MainWindow::press(PlayerButton pressed)
{
    Engine& e = *m_engine;
    switch (pressed) {
    case PlayerButton::Play:
        return e.StartPlay();
    case PlayerButton::Exit:
        return ExitProgram();
    case PlayerButton::Repeat:
        return e.ToggleRepeat();
    case PlayerButton::ToEnd:
        return e.SkipToEnd();
    case PlayerButton::Open:
        return OpenVoiceFile();
    case PlayerButton::Pause:
        RememberLesson();
        return e.PausePlay();
    case PlayerButton::Continue:
        return e.ContinuePlay();
    case PlayerButton::Forward:
        return e.SkipForward();
    case PlayerButton::Back:
        return e.SkipBack();
    case PlayerButton::Stop:
        RememberLesson();
        return e.StopPlay();
    }
}

// The entries a learner sees, and their separators. The menus have no
// shortcuts; F10 or Alt alone opens the first (MenuBarKeys).
void MainWindow::buildMenus()
{
    auto entry = [&](QMenu* menu, const char* caption) { return menu->addAction(QString::fromUtf8(caption)); };
    fileMenu = menuBar()->addMenu(QStringLiteral("文件(F)"));
    openFileAction = entry(fileMenu, "打开文件");
    resumeLessonAction = entry(fileMenu, "继续上次的学习");
    recentMenu = fileMenu->addMenu(QStringLiteral("最近的学习"));
    fileMenu->addSeparator();
    playListAction = entry(fileMenu, "打开文件列表");
    makeListAction = entry(fileMenu, "生成文件列表");
    fileMenu->addSeparator();
    exitAction = entry(fileMenu, "退出");
    toolsMenu = menuBar()->addMenu(QStringLiteral("功能(G)"));
    calendarAction = entry(toolsMenu, "日历");
    notebookAction = entry(toolsMenu, "练习薄");
    systemMenu = menuBar()->addMenu(QStringLiteral("系统(X)"));
    examDateAction = entry(systemMenu, "考试日期设置");
    specialDatesAction = entry(systemMenu, "特别日期提醒设置");
    repeatSettingsAction = entry(systemMenu, "复读设置");
    helpMenu = menuBar()->addMenu(QStringLiteral("帮助(H)"));
    helpAction = entry(helpMenu, "帮助");
    helpMenu->addSeparator();
    aboutAction = entry(helpMenu, "关于复读机");

    new MenuBarKeys(*this, [this] { m_engine->RestoreFocus(); });

    connect(openFileAction, &QAction::triggered, this, &MainWindow::OpenVoiceFile);
    connect(resumeLessonAction, &QAction::triggered, this, [this] { ResumeLesson(0); });
    connect(playListAction, &QAction::triggered, this, &MainWindow::OpenVoiceList);
    connect(makeListAction, &QAction::triggered, this, &MainWindow::ShowListManager);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    // Each reminder window disables this one while it is open and deletes itself when closed.
    connect(examDateAction, &QAction::triggered, this, [this] {
        auto* window = new ExamDateWindow(SettingsDir, m_dialogs, m_clock, this);
        connect(window, &ExamDateWindow::saved, this, &MainWindow::ShowExamCountdown);
        window->show();
    });
    connect(specialDatesAction, &QAction::triggered, this,
            [this] { (new DatedRemindersWindow(SettingsDir, m_dialogs, m_clock, this))->show(); });
    connect(repeatSettingsAction, &QAction::triggered, this, &MainWindow::ShowRepeatSettings);
}

// The lesson under way goes first in recent.ini: what plays, where, and the
// stretch's marks. Nothing is kept before anything has played, and a
// recent.ini that did not read is left as it is.
void MainWindow::RememberLesson()
{
    const Engine& e = *m_engine;
    const DisplayState shown = e.displayState();
    if (m_lessonKeptForExit || e.currentFile().isEmpty() || shown == DisplayState::Idle || shown == DisplayState::Stopped)
        return;
    RecentLessons::Lesson lesson;
    lesson.path = m_playListFile.isEmpty() ? e.currentFile() : m_playListFile;
    lesson.listEntry = m_playListFile.isEmpty() ? QString() : e.currentFile();
    // A tab or a line break in a name would break the file's lines.
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]"));
    if (lesson.path.contains(breaks) || lesson.listEntry.contains(breaks))
        return;
    qint64 position = e.playerKind() == Engine::PlayerKind::Wave ? waveDevice->Position() : streamPlayer->position();
    if (shown == DisplayState::Paused && e.playerKind() == Engine::PlayerKind::Wave)
        position = qint64(e.pausePosition());
    lesson.positionMs = std::max<qint64>(0, position);
    lesson.startMs = qint64(e.segmentStart());
    lesson.endMs = qint64(e.segmentEnd());
    const QList<RecentLessons::Lesson> lessons = RecentLessons::withLesson(m_recentLessons, lesson);
    if (lessons == m_recentLessons)
        return;
    m_recentLessons = lessons;
    showRecentLessons();
    if (!m_recentWritable)
        return;
    QString error;
    if (RecentLessons::save(RecentIniFile, m_recentLessons, &error) || m_recentSaveFailureTold)
        return;
    m_recentSaveFailureTold = true;
    m_dialogs.notice(QStringLiteral("无法保存学习记录到 recent.ini：%1").arg(error), Dialogs::Icon::Information);
}

// "继续上次的学习" and "最近的学习": the first lesson kept, and all of them, newest first.
void MainWindow::showRecentLessons()
{
    recentMenu->clear();
    const bool shown = m_recentWritable && !m_recentLessons.isEmpty();
    resumeLessonAction->setEnabled(shown);
    recentMenu->setEnabled(shown);
    if (!shown)
        return;
    for (int i = 0; i < m_recentLessons.size(); ++i) {
        const RecentLessons::Lesson& lesson = m_recentLessons.at(i);
        QString name = QFileInfo(lesson.path).fileName();
        if (!lesson.listEntry.isEmpty())
            name += QStringLiteral(" - ") + QFileInfo(lesson.listEntry).fileName();
        QAction* action = recentMenu->addAction(name);
        action->setToolTip(lesson.path);
        connect(action, &QAction::triggered, this, [this, i] { ResumeLesson(i); });
    }
}

// Opens a kept lesson as the File menu opens a recording or a list, and
// plays on where it was left with the stretch's marks as they were. A
// recording or list that is gone is said as ever and leaves the list.
void MainWindow::ResumeLesson(int index)
{
    if (index < 0 || index >= m_recentLessons.size())
        return;
    const RecentLessons::Lesson lesson = m_recentLessons.at(index);
    // The lesson left for it is kept first.
    RememberLesson();
    auto forget = [this, lesson] {
        m_recentLessons.removeAll(lesson);
        showRecentLessons();
        QString error;
        if (m_recentWritable)
            RecentLessons::save(RecentIniFile, m_recentLessons, &error);
    };
    if (lesson.listEntry.isEmpty()) {
        m_playListFile.clear();
        m_engine->SelectRecording(lesson.path);
        if (QFileInfo::exists(lesson.path))
            RememberFolderOf(lesson.path);
        m_engine->PlaySelected();
        if (!QFileInfo::exists(lesson.path))
            return forget();
    } else {
        QStringList entries;
        QString error;
        if (!LoadPlayList(lesson.path, &entries, &error)) {
            m_dialogs.notice(QStringLiteral("无法播放列表文件 %1\n%2").arg(lesson.path, error), Dialogs::Icon::Information);
            if (!QFileInfo::exists(lesson.path))
                forget();
            m_engine->RestoreFocus();
            return;
        }
        // The list goes on from the entry that was playing, when it still holds it.
        const qsizetype at = entries.indexOf(lesson.listEntry);
        m_engine->SelectPlayList(entries.mid(std::max<qsizetype>(0, at)));
        m_playListFile = lesson.path;
        RememberFolderOf(lesson.path);
        m_engine->PlaySelected();
        if (at < 0)
            return;
    }
    m_engine->ResumeLesson(double(lesson.positionMs), double(lesson.startMs), double(lesson.endMs));
}

void MainWindow::ShowRepeatSettings()
{
    const Engine& e = *m_engine;
    const RepeatSettingsWindow::Values current{e.speed(), {e.repeatPauseMs(), e.repeatPasses(), e.marksInPauses()}};
    auto apply = [this](const RepeatSettingsWindow::Values& chosen) {
        m_engine->SetSpeed(chosen.speed);
        showSpeed();
        applyRepeatChoices(chosen.repeat);
    };
    (new RepeatSettingsWindow(StudyIniFile, current, m_dialogs, apply, this))->show();
}

void MainWindow::applyRepeatChoices(const StudySettings::RepeatChoices& choices)
{
    m_engine->SetRepeatPause(choices.pauseMs);
    m_engine->SetRepeatPasses(choices.passes);
    m_engine->SetMarksInPauses(choices.marksInPauses);
}

void MainWindow::loadAtStartUp()
{
    PathIniFile = settingsFile(QStringLiteral("path.ini"));
    StudyIniFile = settingsFile(QStringLiteral("study.ini"));
    // Before anything is opened: the first recording plays at the stored speed.
    m_engine->SetSpeed(StudySettings::speed(StudyIniFile));
    showSpeed();
    applyRepeatChoices(StudySettings::repeatChoices(StudyIniFile));
    RecentIniFile = settingsFile(QStringLiteral("recent.ini"));
    const RecentLessons::Stored recent = RecentLessons::read(RecentIniFile);
    m_recentLessons = recent.lessons;
    m_recentWritable = recent.readable;
    if (!recent.readable)
        qCWarning(filesLog).noquote() << RecentIniFile << "does not read as recent lessons: it is neither shown nor written";
    showRecentLessons();
    // While playing, the place is kept every 10 s, so that little is lost if the program is killed.
    m_recentTimer.setInterval(10000);
    connect(&m_recentTimer, &QTimer::timeout, this, [this] {
        const DisplayState shown = m_engine->displayState();
        if (shown != DisplayState::Paused && shown != DisplayState::Stopped && shown != DisplayState::Idle)
            RememberLesson();
    });
    m_recentTimer.start();
    ShowExamCountdown();
    ShowSpecialReminders();
    m_engine->ShowIdle();
}

// Saved at every change, so that nothing is lost when the program is killed.
// A save that fails is said once a run, not at every key press.
void MainWindow::ChangeSpeed(int percent)
{
    const int speed = ListeningSpeed::snapped(percent);
    // Already at the end of the range, or normal: nothing to hear or save.
    if (speed == m_engine->speed())
        return;
    m_engine->SetSpeed(speed);
    showSpeed();
    QString error;
    if (StudySettings::saveSpeed(StudyIniFile, speed, &error) || m_speedSaveFailureTold)
        return;
    m_speedSaveFailureTold = true;
    m_dialogs.notice(QStringLiteral("无法保存播放速度到 study.ini：%1").arg(error), Dialogs::Icon::Information);
}

void MainWindow::showSpeed()
{
    const int speed = m_engine->speed();
    const bool normal = speed == ListeningSpeed::kNormal;
    speedLabel->setText(QStringLiteral("×") + StudySettings::speedText(speed));
    speedLabel->setVisible(!normal);
    // The file name's full width ends where the speed's label does.
    const int end = normal ? speedLabel->geometry().right() + 1 : speedLabel->x();
    fileLabel->setFixedWidth(end - fileLabel->x());
}

// At start-up and after each save of the exam date; the days are not
// counted again while the program runs on past midnight.
void MainWindow::ShowExamCountdown()
{
    countdownLabel->hide();
    const auto lines = GbLineFile::readGbLines(ExamFilePath(SettingsDir)).lines;
    if (const std::optional<QString> caption = ExamCountdownCaption(lines, m_clock.today())) {
        // A long name with a long count takes a smaller size of the same
        // font rather than run under the time.
        QFont font = m_countdownFont;
        while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(*caption) > countdownLabel->width())
            font.setPixelSize(font.pixelSize() - 1);
        countdownLabel->setFont(font);
        countdownLabel->setText(*caption);
        countdownLabel->show();
    }
}

// One box for each reminder dated today, in file order, each closed before
// the next and all before the window is shown. A missing file reminds of nothing.
void MainWindow::ShowSpecialReminders()
{
    const auto lines = GbLineFile::readGbLines(SpecialFilePath(SettingsDir)).lines;
    for (const QString& text : RemindersDue(lines, m_clock.today()))
        m_dialogs.message(text, QStringLiteral("特别提醒窗口"), Dialogs::Icon::None, Dialogs::Buttons::Ok);
}

void MainWindow::activate(bool restoreLamp)
{
    m_activated = true;
    m_engine->RestoreFocus();
    if (restoreLamp)
        m_engine->RestoreLamp();
}

bool MainWindow::isDialog(const QWindow* window)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return qobject_cast<QDialog*>(top) != nullptr;
    return false;
}

void MainWindow::OpenVoiceFile()
{
    const QString chosen = ChooseFileToOpen(kVoiceFilter);
    if (chosen.isEmpty()) {
        m_engine->RestoreFocus();
        return;
    }
    PlayRecording(chosen);
}

void MainWindow::PlayRecording(const QString& path)
{
    RememberLesson();
    m_playListFile.clear();
    m_engine->SelectRecording(path);
    RememberFolderOf(path);
    m_engine->PlaySelected();
}

QString MainWindow::ChooseFileToOpen(const QString& filter)
{
    return m_dialogs.openFileName(PathIni::folder(PathIniFile), filter);
}

void MainWindow::RememberFolderOf(const QString& chosen)
{
    QString error;
    if (!PathIni::remember(PathIniFile, chosen, &error))
        m_dialogs.notice(QStringLiteral("无法记住文件夹 (path.ini): %1").arg(error), Dialogs::Icon::Information);
}

void MainWindow::connectHelpAndTools()
{
    // The companion programs are named without ".exe" where programs have no extension.
    auto program = [](const QString& folder, const char* name) {
#ifdef Q_OS_WIN
        return folder + QLatin1String(name) + QLatin1String(".exe");
#else
        return folder + QLatin1String(name);
#endif
    };
    connect(calendarAction, &QAction::triggered, this, [=, this] { StartTool(program(ToolsFolder, "Dayboard")); });
    connect(notebookAction, &QAction::triggered, this, [=, this] { StartTool(program(ToolsFolder, "note")); });
    connect(helpAction, &QAction::triggered, this, &MainWindow::ShowHelp);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::ShowAbout);
}

// Starts a companion program on its own, without arguments or waiting; one
// that is missing or will not start is named in a message, and the player
// goes on as it was.
void MainWindow::StartTool(const QString& program)
{
    QString error;
    if (!m_launcher.start(program, {}, &error))
        m_dialogs.notice(QStringLiteral("无法启动程序 %1: %2").arg(QDir::toNativeSeparators(program), error),
                         Dialogs::Icon::Error);
}

void MainWindow::ShowHelp()
{
    if (!m_help)
        m_help = new HelpWindow(*this);
    m_help->show();
    m_help->activateWindow();
}

void MainWindow::ShowAbout()
{
    if (!m_about)
        m_about = new AboutWindow(*this);
    m_about->show();
    m_about->activateWindow();
}

void MainWindow::ExitProgram()
{
    RememberLesson();
    // The players stop before the window closes: what they read then is no place in the lesson.
    m_lessonKeptForExit = true;
    streamPlayer->stop();
    waveDevice->close();
    close();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first showing activates the window even where no window manager hands it the focus.
    if (!m_activated)
        activate();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While another window of the program is open this one takes no input,
    // the window manager's close box included (it reaches a disabled
    // window): the open window comes forward instead.
    if (!isEnabled()) {
        event->ignore();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<SecondaryWindow*>(window) && window->isVisible()) {
                window->raise();
                window->activateWindow();
            }
        }
        return;
    }
    RememberLesson();
    waveDevice->close();
    event->accept();
}

// ---- PlayerView ---------------------------------------------------------------

QPushButton* MainWindow::button(PlayerButton which) const
{
    QPushButton* const buttons[] = {playButton, exitButton,    repeatButton,  toEndButton, openButton,
                                    pauseButton, continueButton, forwardButton, backButton,  stopButton};
    return buttons[size_t(which)];
}

QPushButton* MainWindow::accessKey(PlayerButton which) const
{
    QPushButton* const keys[] = {playKey, exitKey, nullptr, toEndKey, openKey,
                                 pauseKey, continueKey, forwardKey, backKey, stopKey};
    return keys[size_t(which)];
}

void MainWindow::setButtonEnabled(PlayerButton which, bool enabled)
{
    button(which)->setEnabled(enabled);
    if (QPushButton* key = accessKey(which))
        key->setEnabled(enabled);
}

void MainWindow::focusButton(PlayerButton which) { button(which)->setFocus(Qt::OtherFocusReason); }
void MainWindow::setStatusText(const QString& text) { statusLabel->setText(text); }
void MainWindow::setPositionText(const QString& text) { positionLabel->setText(text); }
void MainWindow::setLengthText(const QString& text) { lengthLabel->setText(text); }
void MainWindow::setSliderValue(int value) { positionSlider->setValue(value); }
void MainWindow::setSliderMaximum(int maximum) { positionSlider->setMaximum(maximum); }
void MainWindow::showFile(const QString& path) { fileLabel->setPath(path); }
bool MainWindow::isWindowEnabled() const { return isEnabled(); }
void MainWindow::setWindowEnabled(bool enabled) { setEnabled(enabled); }

void MainWindow::showLamp(Lamp lamp)
{
    blueLamp->setVisible(lamp == Lamp::Blue);
    greenLamp->setVisible(lamp == Lamp::Green);
    redLamp->setVisible(lamp == Lamp::Red);
}
