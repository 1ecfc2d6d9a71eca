#include "FileBytes.h"
#include "Fixtures.h"
#include "GbLineFile.h"
#include "RecentLessons.h"
#include "RepeatSettingsWindow.h"
#include "WindowRig.h"

#include "ChineseUi.h"
#include "DeviceOutput.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QSpinBox>
#include <QPushButton>
#include <QSlider>

// The events of one type that reach any object while it lives, by object
// name (or class where it has none).
struct EventCount : QObject {
    explicit EventCount(QEvent::Type type) : m_type(type) { qApp->installEventFilter(this); }
    ~EventCount() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == m_type)
            seen << (watched->objectName().isEmpty() ? watched->metaObject()->className() : watched->objectName());
        return false;
    }
    QStringList seen;

private:
    QEvent::Type m_type;
};

// The main window under the offscreen platform: start-up, keys, focus, lamps, menus.
class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    QString media(const QString& name) const { return m_media.filePath(name); }

    static QString enabledButtons(MainWindow& w)
    {
        QString out;
        for (int i = 0; i < kPlayerButtonCount; ++i)
            out += w.button(PlayerButton(i))->isEnabled() ? 'T' : 'F';
        return out;
    }
    static int lamp(MainWindow& w)
    {
        const int shown = int(w.blueLamp->isVisible()) + int(w.greenLamp->isVisible()) + int(w.redLamp->isVisible());
        if (shown != 1)
            return -shown;
        return w.blueLamp->isVisible() ? 1 : w.greenLamp->isVisible() ? 2 : 3;
    }
    static QStringList visibleEntries(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions())
            if (action->isVisible())
                out << (action->isSeparator() ? "—" : action->text());
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Fixtures::writeWav(media("unit1.wav"), 44100, 2, Fixtures::counting(44100 * 3)));
        QVERIFY(Fixtures::writeWav(media("UNIT2.WAV"), 44100, 2, Fixtures::counting(44100 * 3)));
        QVERIFY(Fixtures::encode(media("unit1.wav"), media("unit1.mp3"), {"-b:a", "128k"}));
    }

    void idleAfterStartUp()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        QCOMPARE(w.windowTitle(), QString("Vorel复读机 1.6"));
        QCOMPARE(enabledButtons(w), QString("FTFFTFFFFF"));
        for (QPushButton* key : {w.playKey, w.toEndKey, w.pauseKey, w.continueKey, w.forwardKey, w.backKey, w.stopKey})
            QVERIFY(!key->isEnabled());
        QVERIFY(w.exitKey->isEnabled() && w.openKey->isEnabled());
        QCOMPARE(lamp(w), 1);
        QCOMPARE(w.fileLabel->text(), QString("语音文件名"));
        QCOMPARE(w.statusLabel->text(), QString("等待播放"));
        QCOMPARE(w.positionLabel->text(), QString("00:00.0"));
        QCOMPARE(w.lengthLabel->text(), QString("00:00.0"));
        QVERIFY(!w.countdownLabel->isVisible());
        QCOMPARE(rig.focus(), w.openButton);
        QCOMPARE(w.engine().playerKind(), Engine::PlayerKind::Wave);
        QVERIFY(!w.engine().playList().hasNext());
        // Fixed size, no maximize button.
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.centralWidget()->size(), QSize(352, 88));
    }

    // Nothing opened, the window sleeps: no timer of the window, the engine or
    // the players wakes it.
    void idleWindowSleeps()
    {
        WindowRig rig;
        QTest::qWait(200); // start-up's own one-off timers
        EventCount timers(QEvent::Timer);
        QTest::qWait(600);
        QCOMPARE(timers.seen, QStringList());
    }

    // While playing, the time changes every tick and the bar's handle a pixel
    // now and then: each repaints alone, without the panel and window under it.
    void ticksRepaintOnlyWhatChanged()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        w.setObjectName("MainWindow");
        w.centralWidget()->setObjectName("client");
        const std::pair<QWidget*, const char*> named[] = {{w.displayPanel, "displayPanel"}, {w.positionLabel, "positionLabel"}, {w.timeSeparator, "timeSeparator"},
                                                          {w.lengthLabel, "lengthLabel"}, {w.positionSlider, "positionSlider"}};
        for (auto [widget, name] : named)
            widget->setObjectName(name);
        w.setSliderValue(500);
        QTest::qWait(100);
        EventCount paints(QEvent::Paint);
        w.setPositionText("00:12.3");
        w.setSliderValue(501); // less than a pixel
        QTest::qWait(100);
        QCOMPARE(paints.seen, QStringList{"positionLabel"});
        paints.seen.clear();
        w.setSliderValue(600);
        QTest::qWait(100);
        QVERIFY2(paints.seen.contains("positionSlider"), qPrintable(paints.seen.join(' ')));
        QVERIFY2(!paints.seen.contains("displayPanel") && !paints.seen.contains("positionLabel"), qPrintable(paints.seen.join(' ')));
    }

    // Right after start-up only open and exit respond; space presses open.
    void keysAfterStartUp()
    {
        WindowRig rig;
        for (Qt::Key letter : {Qt::Key_S, Qt::Key_X, Qt::Key_Z, Qt::Key_D, Qt::Key_A, Qt::Key_F})
            rig.alt(letter);
        QCOMPARE(rig.engine().repeatState(), Engine::RepeatState::Idle);
        QCOMPARE(rig.dialogs.openedIn.size(), 0);
        QCOMPARE(rig.window->statusLabel->text(), QString("等待播放"));
        rig.key(Qt::Key_Space);
        QTRY_COMPARE(rig.dialogs.openedIn.size(), 1);
        // Cancelled: only the focus is restored.
        QCOMPARE(rig.focus(), rig.window->openButton);
        rig.alt(Qt::Key_C);
        QTRY_COMPARE(rig.dialogs.openedIn.size(), 2);
        QCOMPARE(rig.dialogs.filters.last(), QString("语音文件(*.mp3;*.rm;*.ram;*.ra;*.wav)|*.mp3;*.rm;*.ram;*.ra;*.wav"));
    }

    // Opening a recording: path.ini remembers its folder, the name's last
    // three letters choose the player, and the dialog starts there next time.
    void openingChoosesThePlayer()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        QCOMPARE(rig.dialogs.openedIn.size(), 0);
        rig.dialogs.openAnswers << media("unit1.wav") << media("UNIT2.WAV");
        w.OpenVoiceFile();
        QCOMPARE(rig.dialogs.openedIn.last(), QString()); // no path.ini yet: the dialog's own folder
        QCOMPARE(w.engine().playerKind(), Engine::PlayerKind::Wave);
        QCOMPARE(w.fileLabel->text(), media("unit1.wav"));
        const auto ini = GbLineFile::readGbLines(w.PathIniFile);
        QCOMPARE(ini.lines, QStringList{m_media.path() + "/"});
        QTRY_COMPARE(w.waveDevice->Position(), qint64(3000));
        w.OpenVoiceFile();
        QCOMPARE(rig.dialogs.openedIn.last(), m_media.path() + "/");
        QCOMPARE(w.engine().playerKind(), Engine::PlayerKind::Stream);
        QCOMPARE(w.waveDevice->Position(), qint64(-1)); // the wave device was closed
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
    }

    // The recording playing or paused chosen again plays from its start on
    // either player, with both marks back at its start.
    void choosingAgainStartsOver_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("paused");
        QTest::newRow("wav, playing") << "unit1.wav" << false;
        QTest::newRow("wav, paused") << "unit1.wav" << true;
        QTest::newRow("mp3, playing") << "unit1.mp3" << false;
        QTest::newRow("mp3, paused") << "unit1.mp3" << true;
    }
    void choosingAgainStartsOver()
    {
        QFETCH(QString, file);
        QFETCH(bool, paused);
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        auto position = [&] {
            return file.endsWith("wav") ? w.waveDevice->Position() : w.streamPlayer->position();
        };
        rig.dialogs.openAnswers << media(file) << media(file);
        w.OpenVoiceFile();
        QTRY_VERIFY(position() > 1000);
        if (paused)
            rig.alt(Qt::Key_Z);
        QCOMPARE(w.statusLabel->text(), QString(paused ? "暂停..." : "正在播放..."));
        w.openFileAction->trigger();
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QVERIFY2(position() < 500, qPrintable(QString::number(position())));
        QCOMPARE(rig.engine().segmentStart(), 1.0);
        QCOMPARE(rig.engine().segmentEnd(), 1.0);
        QTRY_VERIFY(position() > 200); // and it plays on
    }

    // Focus, lamp and status after each operation, driven by keys as a learner would.
    void keysDriveThePlayer()
    {
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        rig.dialogs.openAnswers << media("unit1.wav");
        rig.key(Qt::Key_Space); // open
        QTRY_COMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(rig.focus(), w.repeatButton);
        QCOMPARE(lamp(w), 2);
        QCOMPARE(w.lengthLabel->text(), QString("00:03.0"));
        QTRY_VERIFY(w.waveDevice->Position() > 300);
        rig.key(Qt::Key_Space); // repeat
        QCOMPARE(w.statusLabel->text(), QString("正在复读..."));
        QCOMPARE(lamp(w), 3);
        rig.key(Qt::Key_BracketLeft); // slower, among the player's keys
        QCOMPARE(w.statusLabel->text(), QString("正在复读..."));
        QCOMPARE(enabledButtons(w), QString("TTTFFTFFFT"));
        QVERIFY(!w.toEndKey->isEnabled());
        rig.alt(Qt::Key_Z); // pause
        QCOMPARE(w.statusLabel->text(), QString("暂停..."));
        QCOMPARE(rig.focus(), w.continueButton);
        QCOMPARE(enabledButtons(w), QString("FTFFFFTFFT"));
        // The menu's open entry while paused, cancelled: the focus stays on continue.
        w.openFileAction->trigger();
        QCOMPARE(rig.focus(), w.continueButton);
        rig.alt(Qt::Key_Z); // continue, still repeating
        QCOMPARE(w.statusLabel->text(), QString("正在复读..."));
        QCOMPARE(rig.focus(), w.repeatButton);
        rig.key(Qt::Key_Space); // leave repeat
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(lamp(w), 2);
        rig.alt(Qt::Key_X); // stop
        QCOMPARE(w.statusLabel->text(), QString("停止播放"));
        QCOMPARE(rig.focus(), w.playButton);
        QCOMPARE(lamp(w), 1);
        rig.key(Qt::Key_Space); // play again
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(rig.focus(), w.repeatButton);
    }

    // Alt with a letter presses its button as the key goes down, as the space
    // bar's own key does, and opens no menu when Alt is released.
    void accessKeysActOnKeyDown()
    {
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        rig.dialogs.openAnswers << media("unit1.wav");
        rig.key(Qt::Key_Space);
        QTRY_VERIFY(w.waveDevice->Position() > 500);
        const struct {
            Qt::Key letter;
            const char* status;
        } presses[] = {{Qt::Key_Z, "暂停..."}, {Qt::Key_Z, "正在播放..."}, {Qt::Key_X, "停止播放"}, {Qt::Key_S, "正在播放..."}};
        for (const auto& press : presses) {
            const qint64 position = w.waveDevice->Position();
            QTest::keyPress(w.windowHandle(), press.letter, Qt::AltModifier);
            QCOMPARE(w.statusLabel->text(), QString(press.status));
            if (press.letter == Qt::Key_Z && QString(press.status) == "暂停...")
                QVERIFY2(rig.engine().pausePosition() - position < 50,
                         qPrintable(QString("paused at %1 ms, pressed at %2 ms").arg(rig.engine().pausePosition()).arg(position)));
            QTest::keyRelease(w.windowHandle(), press.letter, Qt::AltModifier);
            QTest::qWait(150); // nothing more comes of it
            QCOMPARE(w.statusLabel->text(), QString(press.status));
            QCOMPARE(QApplication::activePopupWidget(), nullptr);
        }
    }

    // F10, or Alt pressed and released alone, opens the first menu; Esc gives
    // the player its keys back; Alt with a letter is still the letter's button.
    void menusByKeyboard()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        auto popup = [] { return QApplication::activePopupWidget(); };
        auto loneAlt = [&] {
            QTest::simulateEvent(w.windowHandle(), true, Qt::Key_Alt, Qt::AltModifier, QString(), false);
            QTest::simulateEvent(w.windowHandle(), false, Qt::Key_Alt, Qt::NoModifier, QString(), false);
        };
        rig.key(Qt::Key_F10);
        QTRY_COMPARE(popup(), w.fileMenu);
        QTest::keyClick(popup(), Qt::Key_Right);
        QTRY_COMPARE(popup(), w.toolsMenu);
        QTest::keyClick(popup(), Qt::Key_Escape);
        QTRY_COMPARE(rig.focus(), w.openButton);
        QCOMPARE(popup(), nullptr);
        rig.key(Qt::Key_Space); // the player's again: open
        QCOMPARE(rig.dialogs.openedIn.size(), 1);

        loneAlt();
        QTRY_COMPARE(popup(), w.fileMenu);
        QTest::keyClick(popup(), Qt::Key_Escape);
        QTRY_COMPARE(rig.focus(), w.openButton);
        QCOMPARE(popup(), nullptr);

        // Alt, then a letter, then Alt released: the button, and no menu.
        QTest::simulateEvent(w.windowHandle(), true, Qt::Key_Alt, Qt::AltModifier, QString(), false);
        QTest::simulateEvent(w.windowHandle(), true, Qt::Key_C, Qt::AltModifier, "c", false);
        QCOMPARE(rig.dialogs.openedIn.size(), 2);
        QTest::simulateEvent(w.windowHandle(), false, Qt::Key_C, Qt::AltModifier, "c", false);
        QTest::simulateEvent(w.windowHandle(), false, Qt::Key_Alt, Qt::NoModifier, QString(), false);
        QTest::qWait(50);
        QCOMPARE(popup(), nullptr);

        // A command chosen by keys runs as from the mouse.
        rig.key(Qt::Key_F10);
        QTRY_COMPARE(popup(), w.fileMenu);
        QTest::keyClick(popup(), Qt::Key_Return); // 打开文件
        QTRY_COMPARE(rig.dialogs.openedIn.size(), 3);
        QTRY_COMPARE(rig.focus(), w.openButton);
    }

    // [ ] and = change the speed at once whatever button has the focus, in
    // every state, and press nothing: the state and the focus stay as they
    // were. The speed shows while it is not normal, and is saved each time.
    void speedKeys_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("focus"); // a button's tool tip; empty: where the state put it
        QTest::newRow("idle") << "等待播放" << "";
        QTest::newRow("idle, focus on exit") << "等待播放" << "退出(ALT+Q)";
        QTest::newRow("playing") << "正在播放..." << "";
        QTest::newRow("playing, focus on stop") << "正在播放..." << "停止(ALT+X)";
        QTest::newRow("repeating") << "正在复读..." << "";
        QTest::newRow("paused") << "暂停..." << "";
        QTest::newRow("paused, focus on exit") << "暂停..." << "退出(ALT+Q)";
    }
    void speedKeys()
    {
        QFETCH(QString, state);
        QFETCH(QString, focus);
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        if (state != "等待播放") {
            rig.dialogs.openAnswers << media("unit1.wav");
            rig.key(Qt::Key_Space);
            QTRY_COMPARE(w.statusLabel->text(), QString("正在播放..."));
        }
        if (state == "正在复读...")
            rig.key(Qt::Key_Space);
        if (state == "暂停...")
            rig.alt(Qt::Key_Z);
        QCOMPARE(w.statusLabel->text(), state);
        for (int i = 0; !focus.isEmpty() && i < kPlayerButtonCount; ++i)
            if (w.button(PlayerButton(i))->toolTip() == focus)
                w.button(PlayerButton(i))->setFocus();
        QWidget* const focused = rig.focus();
        QVERIFY(focus.isEmpty() || focused->toolTip() == focus);
        const Engine::RepeatState repeat = rig.engine().repeatState();

        const struct {
            Qt::Key key;
            int speed;
            const char* shown; // empty: the label is hidden
        } presses[] = {{Qt::Key_BracketRight, 105, "×1.05"}, {Qt::Key_BracketLeft, 100, ""},
                       {Qt::Key_BracketLeft, 95, "×0.95"},   {Qt::Key_BracketLeft, 90, "×0.90"},
                       {Qt::Key_Equal, 100, ""},             {Qt::Key_BracketLeft, 95, "×0.95"}};
        for (const auto& press : presses) {
            rig.key(press.key);
            QCOMPARE(rig.engine().speed(), press.speed);
            QCOMPARE(w.speedLabel->isVisible(), *press.shown != 0);
            if (*press.shown)
                QCOMPARE(w.speedLabel->text(), QString(press.shown));
        }
        QCOMPARE(w.statusLabel->text(), state);
        QCOMPARE(rig.engine().repeatState(), repeat);
        QCOMPARE(rig.focus(), focused);
        QCOMPARE(rig.dialogs.messages.size(), 0);
        QCOMPARE(fileBytes(w.StudyIniFile), QByteArray("speed=0.95\r\n"));
    }

    // The speed stops at both ends, is kept for the next start and shows
    // there at once, in a place of the panel that no other label takes.
    void speedRangeAndNextStart()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        QVERIFY(!w.speedLabel->isVisible());
        for (int i = 0; i < 12; ++i)
            rig.key(Qt::Key_BracketLeft);
        QCOMPARE(rig.engine().speed(), 50);
        QCOMPARE(w.speedLabel->text(), QString("×0.50"));
        for (int i = 0; i < 22; ++i)
            rig.key(Qt::Key_BracketRight);
        QCOMPARE(rig.engine().speed(), 150);
        QCOMPARE(w.speedLabel->text(), QString("×1.50"));
        QCOMPARE(fileBytes(w.StudyIniFile), QByteArray("speed=1.50\r\n"));

        QVERIFY(w.displayPanel->geometry().contains(w.speedLabel->geometry()));
        for (QWidget* other : std::initializer_list<QWidget*>{w.fileLabel, w.statusLabel, w.countdownLabel, w.positionLabel,
                                                              w.timeSeparator, w.lengthLabel, w.blueLamp})
            QVERIFY2(!w.speedLabel->geometry().intersects(other->geometry()), qPrintable(other->metaObject()->className()));
        QVERIFY(w.speedLabel->fontMetrics().horizontalAdvance(w.speedLabel->text()) <= w.speedLabel->contentsRect().width());
        // The file name gets its whole row back at normal speed.
        const int fileWidth = w.fileLabel->width();
        rig.key(Qt::Key_Equal);
        QVERIFY(!w.speedLabel->isVisible());
        QCOMPARE(w.fileLabel->geometry().right(), w.speedLabel->geometry().right());
        QVERIFY(w.fileLabel->width() > fileWidth);

        rig.key(Qt::Key_BracketLeft);
        auto next = assembleMainWindow(rig.folder.path(), {rig.dialogs, rig.clock, rig.launcher, [] {
            return std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, std::make_shared<CaptureRecording>());
        }});
        QCOMPARE(next->engine().speed(), 95);
        QCOMPARE(next->speedLabel->text(), QString("×0.95"));
        QVERIFY(!next->speedLabel->isHidden());
        QCOMPARE(next->fileLabel->geometry().right(), next->speedLabel->x() - 1);
    }

    // The keys that put a mark right reach the engine as real keys do,
    // whatever button has the focus, Shift+, arriving as < or as Shift+,;
    // they change nothing else the window shows.
    void markKeys()
    {
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        rig.dialogs.openAnswers << media("unit1.wav");
        rig.key(Qt::Key_Space);
        QTRY_VERIFY(w.waveDevice->Position() >= 1000);
        rig.key(Qt::Key_Space);
        QCOMPARE(w.statusLabel->text(), QString("正在复读..."));
        const double start = rig.engine().segmentStart(), end = rig.engine().segmentEnd();
        w.stopButton->setFocus();
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            double start, end;
        } presses[] = {{Qt::Key_Comma, Qt::NoModifier, 0, -100},     {Qt::Key_Comma, Qt::NoModifier, 0, -200},
                       {Qt::Key_Period, Qt::NoModifier, 0, -100},    {Qt::Key_Greater, Qt::ShiftModifier, 100, -100},
                       {Qt::Key_Period, Qt::ShiftModifier, 200, -100}, {Qt::Key_Less, Qt::ShiftModifier, 100, -100},
                       {Qt::Key_Comma, Qt::ShiftModifier, 0, -100}};
        for (const auto& press : presses) {
            rig.key(press.key, press.modifiers);
            QCOMPARE(rig.engine().segmentStart(), std::max(0.0, start + press.start));
            QCOMPARE(rig.engine().segmentEnd(), end + press.end);
        }
        QCOMPARE(w.statusLabel->text(), QString("正在复读..."));
        QCOMPARE(rig.focus(), w.stopButton);
        QCOMPARE(rig.engine().speed(), 100);
        QCOMPARE(rig.dialogs.messages.size(), 0);
    }

    // Picking a lesson up: a stretch set, the program quit and started
    // again, "继续上次的学习" plays on within 100 ms of where it was and the
    // next space loops the same stretch.
    void lessonPickedUp()
    {
        WindowRig first(CaptureOutput::RealTime);
        MainWindow* w = first.window.get();
        first.dialogs.openAnswers << media("unit1.wav");
        first.key(Qt::Key_Space);
        QTRY_VERIFY(w->waveDevice->Position() >= 900);
        first.key(Qt::Key_Space);
        const double end = first.engine().segmentEnd();
        QTest::qWait(300);
        // Quit by the exit button, which stops the players before the window closes.
        w->press(PlayerButton::Exit);
        QVERIFY(!w->isVisible());
        const auto kept = RecentLessons::read(w->RecentIniFile);
        QVERIFY(kept.readable);
        QCOMPARE(kept.lessons.size(), 1);
        const RecentLessons::Lesson lesson = kept.lessons[0];
        QCOMPARE(lesson.path, media("unit1.wav"));
        QCOMPARE(lesson.startMs, 1);
        QCOMPARE(double(lesson.endMs), end);
        QVERIFY2(lesson.positionMs >= 250 && lesson.positionMs <= end, qPrintable(QString::number(lesson.positionMs)));

        auto next = assembleMainWindow(first.folder.path(), {first.dialogs, first.clock, first.launcher, [] {
            return std::make_unique<CaptureOutput>(CaptureOutput::RealTime, std::make_shared<CaptureRecording>());
        }});
        next->show();
        QVERIFY(next->resumeLessonAction->isEnabled());
        QCOMPARE(next->recentMenu->actions().size(), 1);
        QCOMPARE(next->recentMenu->actions()[0]->text(), QString("unit1.wav"));
        next->resumeLessonAction->trigger();
        QCOMPARE(next->engine().currentFile(), media("unit1.wav"));
        QCOMPARE(next->statusLabel->text(), QString("正在播放..."));
        QTRY_VERIFY(next->waveDevice->Position() > lesson.positionMs);
        QVERIFY2(std::abs(next->waveDevice->Position() - lesson.positionMs) <= 100,
                 qPrintable(QString("%1 against %2").arg(next->waveDevice->Position()).arg(lesson.positionMs)));
        next->press(PlayerButton::Repeat);
        QCOMPARE(next->engine().repeatState(), Engine::RepeatState::Repeating);
        QCOMPARE(next->engine().segmentStart(), 1.0);
        QCOMPARE(next->engine().segmentEnd(), end);
        // The space after it closes the next stretch from the stretch's end, as ever.
        next->press(PlayerButton::Repeat);
        QTRY_VERIFY(next->waveDevice->Position() >= end + 200);
        next->press(PlayerButton::Repeat);
        QCOMPARE(next->engine().segmentStart(), end);
        QVERIFY(next->engine().segmentEnd() >= end + 200);
        QCOMPARE(first.dialogs.messages.size(), 0);
    }

    // The ten newest lessons, newest first, one line each recording or
    // list: the eleventh pushes the oldest out, a lesson played again moves
    // to the top. A lesson whose file is gone is said as any missing file
    // is and leaves the list; a recent.ini with a line that is no lesson
    // shows nothing and is not written over.
    void recentLessonsKept()
    {
        QList<RecentLessons::Lesson> lessons;
        for (int i = 0; i < 11; ++i)
            lessons = RecentLessons::withLesson(lessons, {QString("/英语/第%1课.mp3").arg(i), {}, i, 0, 0});
        QCOMPARE(lessons.size(), 10);
        QCOMPARE(lessons.first().path, QString("/英语/第10课.mp3"));
        QCOMPARE(lessons.last().path, QString("/英语/第1课.mp3"));
        lessons = RecentLessons::withLesson(lessons, {"/英语/第5课.mp3", {}, 77, 0, 0});
        QCOMPARE(lessons.size(), 10);
        QCOMPARE(lessons.first().positionMs, 77);
        QCOMPARE(lessons.count(lessons.first()), 1);
        QCOMPARE(RecentLessons::fromLines(RecentLessons::toLines(lessons)).lessons, lessons);

        WindowRig rig;
        const QString file = RecentLessons::FilePath(rig.folder.path());
        QCOMPARE(QFileInfo(file).dir(), QFileInfo(rig.window->StudyIniFile).dir());
        const QString gone = media("gone.wav");
        QVERIFY(GbLineFile::writeGbLines(file, {gone + "\t\t500\t0\t0", media("unit1.wav") + "\t\t700\t1\t600"}, nullptr));
        auto next = assembleMainWindow(rig.folder.path(), {rig.dialogs, rig.clock, rig.launcher, [] {
            return std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, std::make_shared<CaptureRecording>());
        }});
        QCOMPARE(next->recentMenu->actions().size(), 2);
        next->resumeLessonAction->trigger();
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].text, QString("无法播放文件 %1\n文件不存在").arg(gone));
        QCOMPARE(next->recentMenu->actions().size(), 1);
        QCOMPARE(GbLineFile::readGbLines(file).lines, QStringList{media("unit1.wav") + "\t\t700\t1\t600"});

        QVERIFY(GbLineFile::writeGbLines(file, {media("unit1.wav") + "\t\t700\t1\t600", "这不是一行学习记录"}, nullptr));
        const QByteArray damaged = fileBytes(file);
        auto third = assembleMainWindow(rig.folder.path(), {rig.dialogs, rig.clock, rig.launcher, [] {
            return std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, std::make_shared<CaptureRecording>());
        }});
        QVERIFY(!third->resumeLessonAction->isEnabled());
        QCOMPARE(third->recentMenu->actions().size(), 0);
        rig.dialogs.openAnswers << media("unit1.wav");
        third->OpenVoiceFile();
        third->press(PlayerButton::Stop);
        third->close();
        QCOMPARE(fileBytes(file), damaged);
    }

    // "复读设置" from the System menu: it opens on what the player uses
    // (the defaults on a first start), every control is reached by Tab and
    // set by keys, "确 定" stores all four in study.ini and hands them to
    // the player, and the next start reads them back; "取 消" changes nothing.
    void repeatSettingsWindow()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        auto open = [&] {
            w.repeatSettingsAction->trigger();
            RepeatSettingsWindow* found = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<RepeatSettingsWindow*>(top); s && s->isVisible())
                    found = s;
            return found;
        };
        QPointer<RepeatSettingsWindow> s = open();
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QString("复读设置"));
        QVERIFY(!w.isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCOMPARE(s->speedBox->text(), QString("100 %"));
        QCOMPARE(s->pauseBox->text(), QString("无"));
        QCOMPARE(s->passesBox->text(), QString("不限"));
        QVERIFY(!s->marksInPausesCheck->isChecked());
        QCOMPARE(QApplication::focusWidget(), s->speedBox);
        auto key = [&](Qt::Key k, int times = 1) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(s->windowHandle(), k);
        };
        key(Qt::Key_Down, 2);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s->pauseBox);
        key(Qt::Key_Up, 3);
        QCOMPARE(s->pauseBox->text(), QString("1.5 秒"));
        key(Qt::Key_Tab);
        key(Qt::Key_Up, 3);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s->marksInPausesCheck);
        key(Qt::Key_Space);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s->okButton);
        key(Qt::Key_Space);
        QTRY_VERIFY(!s);
        QVERIFY(w.isEnabled());
        QCOMPARE(fileBytes(w.StudyIniFile), QByteArray("speed=0.90\r\npause=1.5\r\npasses=3\r\nmarks_in_pauses=1\r\n"));
        QCOMPARE(rig.engine().speed(), 90);
        QCOMPARE(rig.engine().repeatPauseMs(), 1500);
        QCOMPARE(rig.engine().repeatPasses(), 3);
        QVERIFY(rig.engine().marksInPauses());
        QCOMPARE(w.speedLabel->text(), QString("×0.90"));
        // The speed's keys and the window agree.
        rig.key(Qt::Key_BracketRight);
        s = open();
        QCOMPARE(s->speedBox->value(), 95);
        QCOMPARE(s->pauseBox->value(), 1.5);
        QCOMPARE(s->passesBox->value(), 3);
        QVERIFY(s->marksInPausesCheck->isChecked());
        s->pauseBox->setValue(5);
        s->passesBox->setValue(20);
        s->cancelButton->click();
        QTRY_VERIFY(!s);
        QCOMPARE(rig.engine().repeatPauseMs(), 1500);
        QCOMPARE(fileBytes(w.StudyIniFile), QByteArray("speed=0.95\r\npause=1.5\r\npasses=3\r\nmarks_in_pauses=1\r\n"));
        // Back to the defaults, and read back at the next start.
        s = open();
        s->pauseBox->setValue(0);
        s->passesBox->setValue(0);
        s->marksInPausesCheck->setChecked(false);
        s->okButton->click();
        QCOMPARE(fileBytes(w.StudyIniFile), QByteArray("speed=0.95\r\npause=0\r\npasses=0\r\nmarks_in_pauses=0\r\n"));
        auto next = assembleMainWindow(rig.folder.path(), {rig.dialogs, rig.clock, rig.launcher, [] {
            return std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, std::make_shared<CaptureRecording>());
        }});
        QCOMPARE(next->engine().speed(), 95);
        QCOMPARE(next->engine().repeatPauseMs(), 0);
        QCOMPARE(next->engine().repeatPasses(), 0);
        QVERIFY(!next->engine().marksInPauses());
        QCOMPARE(rig.dialogs.messages.size(), 0);
    }

    // Activation restores focus and lamp from the player's state.
    void activationAfterAnotherWindow()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        rig.dialogs.openAnswers << media("unit1.wav");
        w.OpenVoiceFile();
        w.engine().StartPlay();
        w.waveDevice->setFrom(0);
        w.engine().ToggleRepeat();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.stopButton->setFocus(); // somewhere else meanwhile
        w.showLamp(Lamp::Blue);
        other.close();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.windowHandle()));
        QTRY_COMPARE(rig.focus(), w.repeatButton);
        QCOMPARE(lamp(w), 3);
    }

    // A file dialog or message box closed hands the focus back to the
    // player's button; the lamp stays as the player shows it in each state.
    void lampAfterADialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("shownLamp"); // 1 blue, 2 green, 3 red
        QTest::addColumn<QString>("focus"); // the focused button's tool tip
        const struct {
            const char* state;
            int lamp;
            const char* focus;
        } states[] = {{"idle", 1, "选择声音文件(ALT+C)"},     {"playing", 2, "复读(空格键)"},
                      {"repeating", 3, "复读(空格键)"},        {"paused while playing", 2, "继续(空格键)"},
                      {"paused while repeating", 3, "继续(空格键)"}, {"stopped", 1, "开始播放(ALT+S)"}};
        for (const char* dialog : {"file dialog", "message box"})
            for (const auto& s : states)
                QTest::addRow("%s, %s", dialog, s.state) << dialog << s.state << s.lamp << s.focus;
    }
    void lampAfterADialog()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, state);
        QFETCH(int, shownLamp);
        QFETCH(QString, focus);
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        if (state != "idle") {
            rig.dialogs.openAnswers << media("unit1.wav");
            rig.key(Qt::Key_Space);
            QTRY_VERIFY(w.waveDevice->Position() > 300);
        }
        if (state.contains("repeating"))
            rig.key(Qt::Key_Space);
        if (state.startsWith("paused"))
            rig.alt(Qt::Key_Z);
        if (state == "stopped")
            rig.alt(Qt::Key_X);
        QCOMPARE(lamp(w), shownLamp);

        // Without an owner: the offscreen platform gives an owned dialog no
        // focus of its own.
        std::unique_ptr<QDialog> shown;
        if (dialog == "file dialog") {
            auto* files = new QFileDialog;
            files->setOption(QFileDialog::DontUseNativeDialog);
            shown.reset(files);
        } else {
            shown = std::make_unique<QMessageBox>(QMessageBox::Information, "提示窗口", "无法记住文件夹", QMessageBox::Ok);
        }
        shown->setModal(false);
        shown->show();
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown.get()));
        QCOMPARE(QGuiApplication::focusWindow(), shown->windowHandle());
        // The focus goes straight back to the main window as the dialog
        // closes, as a window manager gives it to the dialog's owner.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.windowHandle()));
        shown->reject();
        QTRY_COMPARE(rig.focus()->toolTip(), focus);
        QCOMPARE(lamp(w), shownLamp);
    }

    void menus()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        QCOMPARE(visibleEntries(w.fileMenu),
                 (QStringList{"打开文件", "继续上次的学习", "最近的学习", "—", "打开文件列表", "生成文件列表", "—", "退出"}));
        // Nothing studied yet: nothing to pick up.
        QVERIFY(!w.resumeLessonAction->isEnabled());
        QVERIFY(!w.recentMenu->isEnabled());
        QCOMPARE(visibleEntries(w.toolsMenu), (QStringList{"日历", "练习薄"}));
        QCOMPARE(visibleEntries(w.systemMenu), (QStringList{"考试日期设置", "特别日期提醒设置", "复读设置"}));
        QCOMPARE(visibleEntries(w.helpMenu), (QStringList{"帮助", "—", "关于复读机"}));
        QCOMPARE(w.fileMenu->title(), QString("文件(F)"));
        QCOMPARE(w.toolsMenu->title(), QString("功能(G)"));
        QCOMPARE(w.systemMenu->title(), QString("系统(X)"));
        QCOMPARE(w.helpMenu->title(), QString("帮助(H)"));
        for (QMenu* menu : {w.fileMenu, w.toolsMenu, w.systemMenu, w.helpMenu})
            for (QAction* action : menu->actions())
                QVERIFY(action->shortcut().isEmpty());
    }

    // A recording that cannot be played: the learner is told, the player shows the stop.
    void unplayableRecordingIsReported()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        QFile junk(media("broken.mp3"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(5000, 'x'));
        junk.close();
        rig.dialogs.openAnswers << media("broken.mp3");
        w.OpenVoiceFile();
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].title, QString("提示窗口"));
        QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
        QVERIFY(rig.dialogs.messages[0].text.contains("broken.mp3"));
        QCOMPARE(w.statusLabel->text(), QString("停止播放"));
        QCOMPARE(lamp(w), 1);
        QCOMPARE(rig.focus(), w.playButton);
    }

    // Without a sound server the learner is told once, and the player goes on silently.
    void noSoundDeviceIsSaidOnce()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        WindowRig rig(CaptureOutput::RealTime, [] { return std::make_unique<DeviceOutput>(); });
        MainWindow& w = *rig.window;
        rig.dialogs.openAnswers << media("unit1.wav") << media("UNIT2.WAV");
        w.OpenVoiceFile();
        QTRY_COMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].title, QString("提示窗口"));
        QTRY_VERIFY(w.waveDevice->Position() > 200);
        w.OpenVoiceFile(); // the other player: still only one message
        QTRY_VERIFY(w.streamPlayer->position() > 200);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
    }

    // Qt's own texts read Chinese too.
    void qtSpeaksChinese()
    {
        setUpChineseUi(*qApp);
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QVERIFY(box.button(QMessageBox::Yes)->text().contains("是"));
        QVERIFY(box.button(QMessageBox::No)->text().contains("否"));
        QVERIFY(box.button(QMessageBox::Cancel)->text().contains("取消"));
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QVERIFY(buttons->button(QDialogButtonBox::Open)->text().contains("打开"));
        QVERIFY(buttons->button(QDialogButtonBox::Cancel)->text().contains("取消"));
        QStringList labels;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY2(labels.join(' ').contains("文件名"), qPrintable(labels.join(' ')));
    }

    // A long lecture's times show whole in the program's font, and the time
    // labels cover nothing on the panel, the countdown's caption included.
    void timeLabelsFitLongLectures()
    {
        setUpChineseUi(*qApp);
        WindowRig rig;
        MainWindow& w = *rig.window;
        QLabel* const labels[] = {w.fileLabel, w.statusLabel, w.countdownLabel, w.positionLabel,
                                  w.timeSeparator, w.lengthLabel};
        for (QLabel* a : labels) {
            QVERIFY(w.displayPanel->geometry().contains(a->geometry()) || a == w.countdownLabel);
            for (QLabel* b : labels)
                QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                         qPrintable(a->text() + " / " + b->text()));
        }
        auto fits = [](QLabel* label, const QString& text) {
            return label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
        };
        QVERIFY(fits(w.countdownLabel, w.countdownLabel->text()));
        for (const QString& time : {QString("00:00.0"), QString("99:59.9"), QString("100:00.0"), QString("185:07.3")})
            QVERIFY2(fits(w.positionLabel, time) && fits(w.lengthLabel, time), qPrintable(time));
    }

    // Exit closes the window and the wave device.
    void exitCloses()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        rig.alt(Qt::Key_Q);
        QTRY_VERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
