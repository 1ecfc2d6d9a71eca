#include "Engine.h"
#include "EngineFakes.h"
#include "FormatPlayTime.h"

#include <QTest>

#include <memory>

// The engine against fake players and a recording view. Kind 1 is a wave
// file on the wave device, 2 an mp3 on the stream player.
struct Rig {
    RecordingView view;
    FakeWave wave;
    FakeStream stream;
    ScriptedDialogs dialogs;
    Engine engine{view, wave, stream, dialogs};

    explicit Rig(int kind) { engine.SelectRecording(lesson(kind, 1)); }

    static QString lesson(int kind, int unit)
    {
        return QString("/lessons/unit%1.%2").arg(unit).arg(kind == 1 ? "wav" : "mp3");
    }
    // A voice list whose first entry is the recording of the rig.
    void list(const QStringList& more)
    {
        engine.SelectPlayList(QStringList{view.file} + more);
    }

    // Runs a script of steps: operations by name, "pos=N" to move the playing
    // position, "len=N" to set the length, and the timer ticks.
    void run(const QString& script)
    {
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            if (step.startsWith("pos=")) {
                wave.position = stream.position_ = step.mid(4).toLongLong();
            } else if (step.startsWith("len=")) {
                wave.length = stream.length_ = step.mid(4).toLongLong();
            } else if (step == "start") {
                engine.StartPlay();
            } else if (step == "stop") {
                engine.StopPlay();
            } else if (step == "pause") {
                engine.PausePlay();
            } else if (step == "continue") {
                engine.ContinuePlay();
            } else if (step == "space") {
                engine.ToggleRepeat();
            } else if (step == "toend") {
                engine.SkipToEnd();
            } else if (step == "forward") {
                engine.SkipForward();
            } else if (step == "back") {
                engine.SkipBack();
            } else if (step == "t1") {
                engine.RestartWaveStretch();
            } else if (step == "t2") {
                engine.FollowStream();
            } else if (step == "ended") {
                stream.position_ = 0;
                engine.StreamEnded();
            } else if (step == "status") {
                engine.FollowWave();
            } else if (step == "end-") {
                engine.MoveStretchEnd(-100);
            } else if (step == "end+") {
                engine.MoveStretchEnd(100);
            } else if (step == "start-") {
                engine.MoveStretchStart(-100);
            } else if (step == "start+") {
                engine.MoveStretchStart(100);
            } else if (step == "ranout") {
                // The player has played the last pass and goes on by itself.
                wave.repeating = stream.repeating = false;
            } else if (step.startsWith("passes=")) {
                wave.passes = step.mid(7).toInt();
            } else {
                qFatal("unknown step %s", qPrintable(step));
            }
        }
    }
    // What the player it drives was told since the last look.
    QString calls() { return engine.playerKind() == Engine::PlayerKind::Wave ? wave.take() : stream.take(); }
};

class TestEngine : public QObject {
    Q_OBJECT

    // The row's script on a new rig of the row's player: the player's calls
    // and the stretch's marks as the row says.
    static void runRowScript(std::unique_ptr<Rig>& rig)
    {
        QFETCH(int, kind);
        QFETCH(QString, script);
        QFETCH(QString, calls);
        QFETCH(double, start);
        QFETCH(double, end);
        rig = std::make_unique<Rig>(kind);
        rig->run(script);
        QCOMPARE(rig->calls(), calls);
        QCOMPARE(rig->engine.segmentStart(), start);
        QCOMPARE(rig->engine.segmentEnd(), end);
    }

private slots:
    void formatPlayTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00.0";
        QTest::newRow("truncates tenths") << qint64(199) << "00:00.1";
        QTest::newRow("just under a minute") << qint64(59999) << "00:59.9";
        QTest::newRow("minutes and seconds") << qint64(65432) << "01:05.4";
        QTest::newRow("99 minutes") << qint64(5999999) << "99:59.9";
        // A long lecture: the minutes grow past two digits instead of wrapping to 00.
        QTest::newRow("100 minutes") << qint64(6000000) << "100:00.0";
        QTest::newRow("185 minutes") << qint64(185 * 60000 + 7399) << "185:07.3";
        QTest::newRow("24 hours") << qint64(24 * 3600000) << "1440:00.0";
    }
    void formatPlayTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatPlayTime(ms), text);
    }

    // Buttons, focus, lamp and status after each operation are the same on both backends.
    void displayAfterOperations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("script");
        // Buttons in the order play, exit, repeat, to end, open, pause, continue, forward, back, stop.
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<PlayerButton>("focus");
        QTest::addColumn<Lamp>("lamp");
        QTest::addColumn<QString>("status");
        using B = PlayerButton;
        for (int kind : {1, 2}) {
            auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s/%s", kind == 1 ? "wave" : "stream", name) << kind;
            };
            row("play") << "start" << "TTTTTTFTTT" << B::Repeat << Lamp::Green << "正在播放...";
            row("repeat") << "start pos=5000 space" << "TTTFFTFFFT" << B::Repeat << Lamp::Red << "正在复读...";
            row("repeat left") << "start pos=5000 space space" << "TTTTTTFTTT" << B::Repeat << Lamp::Green << "正在播放...";
            row("pause") << "start pos=5000 pause" << "FTFFFFTFFT" << B::Continue << Lamp::Green << "暂停...";
            row("continue") << "start pos=5000 pause continue" << "TTTTTTFTTT" << B::Repeat << Lamp::Green << "正在播放...";
            row("pause in repeat") << "start pos=5000 space pause" << "FTFFFFTFFT" << B::Continue << Lamp::Red << "暂停...";
            row("continue in repeat") << "start pos=5000 space pause continue" << "TTTFFTFFFT" << B::Repeat << Lamp::Red
                                      << "正在复读...";
            row("stop") << "start pos=5000 stop" << "TTFFTFFFFT" << B::Play << Lamp::Blue << "停止播放";
            row("stop while paused") << "start pause stop" << "TTFFTFFFFT" << B::Play << Lamp::Blue << "停止播放";
            row("skip keeps display") << "start pos=45000 back" << "TTTTTTFTTT" << B::Repeat << Lamp::Green << "正在播放...";
        }
    }
    void displayAfterOperations()
    {
        QFETCH(int, kind);
        QFETCH(QString, script);
        QFETCH(QString, buttons);
        QFETCH(PlayerButton, focus);
        QFETCH(Lamp, lamp);
        QFETCH(QString, status);
        Rig rig(kind);
        rig.run(script);
        QCOMPARE(rig.view.buttons(), buttons);
        QCOMPARE(rig.view.focus, focus);
        QCOMPARE(rig.view.lamp, lamp);
        QCOMPARE(rig.view.status, status);
    }

    // When the window gets the focus back: focus and lamp from the state
    // alone, whatever happened to them meanwhile. While paused the lamp turns
    // blue (repeat cannot be pressed) though pausing left it as it was.
    void activationRestoresFocusAndLamp_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<PlayerButton>("focus");
        QTest::addColumn<Lamp>("lamp");
        QTest::newRow("idle") << "" << PlayerButton::Open << Lamp::Blue;
        QTest::newRow("playing") << "start" << PlayerButton::Repeat << Lamp::Green;
        QTest::newRow("repeating") << "start pos=5000 space" << PlayerButton::Repeat << Lamp::Red;
        QTest::newRow("repeat left") << "start pos=5000 space space" << PlayerButton::Repeat << Lamp::Green;
        QTest::newRow("paused") << "start pos=5000 pause" << PlayerButton::Continue << Lamp::Blue;
        QTest::newRow("paused in repeat") << "start pos=5000 space pause" << PlayerButton::Continue << Lamp::Blue;
        QTest::newRow("continued in repeat") << "start pos=5000 space pause continue" << PlayerButton::Repeat << Lamp::Red;
        QTest::newRow("stopped") << "start stop" << PlayerButton::Play << Lamp::Blue;
    }
    void activationRestoresFocusAndLamp()
    {
        QFETCH(QString, script);
        QFETCH(PlayerButton, focus);
        QFETCH(Lamp, lamp);
        for (int kind : {1, 2}) {
            Rig rig(kind);
            rig.engine.ShowIdle();
            rig.run(script);
            rig.view.focus = PlayerButton::Exit;
            rig.view.lamp = lamp == Lamp::Green ? Lamp::Red : Lamp::Green;
            rig.engine.RestoreFocus();
            rig.engine.RestoreLamp();
            QCOMPARE(rig.view.focus, focus);
            QCOMPARE(rig.view.lamp, lamp);
        }
    }

    void stopClearsTheTimeLabels()
    {
        for (int kind : {1, 2}) {
            Rig rig(kind);
            rig.run("start pos=5000 status t2 stop");
            QCOMPARE(rig.view.positionText, QString("00:00.0"));
            QCOMPARE(rig.view.lengthText, QString("00:00.0"));
            QCOMPARE(rig.view.slider, 0);
            QVERIFY(!rig.engine.isWaveLoopRunning() && !rig.engine.isFollowingStream());
        }
    }

    // The marks and what each player is told, step by step.
    void repeatAndSkips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        // Space at 10 s loops 1 ms..10 s; again resumes at 10 s; at 20 s loops 10 s..20 s.
        QTest::newRow("wave/tiling") << 1 << "start pos=10000 space t1 space pos=20000 space"
                                     << "close open From=1 play close open From=1 To=10000 play "
                                        "close open From=1 To=10000 play close open From=10000 play "
                                        "close open From=10000 To=20000 play"
                                     << 10000.0 << 20000.0;
        QTest::newRow("stream/tiling") << 2 << "start pos=10000 space space pos=20000 space"
                                       << "play repeat=1-10000 seek=10000 repeat=10000-20000" << 10000.0 << 20000.0;
        // The wave loop restarts only once the device stopped exactly at the mark.
        QTest::newRow("wave/loop waits for the mark") << 1 << "start pos=10000 space pos=9990 t1"
                                                      << "close open From=1 play close open From=1 To=10000 play"
                                                      << 1.0 << 10000.0;
        // Leaving repeat mid-pass resumes at the end of the stretch.
        QTest::newRow("wave/leave mid-pass") << 1 << "start pos=10000 space pos=4000 space"
                                             << "close open From=1 play close open From=1 To=10000 play "
                                                "close open From=10000 play"
                                             << 10000.0 << 10000.0;
        QTest::newRow("stream/leave mid-pass") << 2 << "start pos=10000 space pos=4000 space"
                                               << "play repeat=1-10000 seek=10000" << 10000.0 << 10000.0;
        // A stretch of zero length keeps returning to the mark.
        QTest::newRow("wave/zero length") << 1 << "start pos=10000 space t1 space space t1"
                                          << "close open From=1 play close open From=1 To=10000 play "
                                             "close open From=1 To=10000 play close open From=10000 play "
                                             "close open From=10000 To=10000 play close open From=10000 To=10000 play"
                                          << 10000.0 << 10000.0;
        QTest::newRow("stream/zero length") << 2 << "start pos=10000 space space space"
                                            << "play repeat=1-10000 seek=10000 repeat=10000-10000" << 10000.0 << 10000.0;
        // SkipBack acts only past 30 s.
        QTest::newRow("wave/back at 25 s") << 1 << "start pos=25000 back" << "close open From=1 play" << 1.0 << 1.0;
        QTest::newRow("wave/back at 45 s") << 1 << "start pos=45000 back" << "close open From=1 play close open From=15000 play"
                                           << 15000.0 << 15000.0;
        QTest::newRow("stream/back at 25 s") << 2 << "start pos=25000 back" << "play" << 1.0 << 1.0;
        QTest::newRow("stream/back at 45 s") << 2 << "start pos=45000 back" << "play seek=15000" << 15000.0 << 15000.0;
        QTest::newRow("wave/next stretch after a skip") << 1 << "start pos=45000 back pos=20000 space"
                                                        << "close open From=1 play close open From=15000 play "
                                                           "close open From=15000 To=20000 play"
                                                        << 15000.0 << 20000.0;
        // SkipForward: the wave side needs more than 30 s left; the stream side always jumps.
        QTest::newRow("wave/forward near the end") << 1 << "start pos=40000 forward" << "close open From=1 play" << 1.0 << 1.0;
        QTest::newRow("wave/forward") << 1 << "start pos=10000 forward" << "close open From=1 play close open From=40000 play"
                                      << 40000.0 << 40000.0;
        QTest::newRow("stream/forward past the end") << 2 << "start pos=40000 forward" << "play seek=70000" << 70000.0 << 70000.0;
        // To the end: half a second before it; never before the start.
        QTest::newRow("wave/to end") << 1 << "start toend" << "close open From=1 play close open From=59500 play"
                                     << 59500.0 << 59500.0;
        QTest::newRow("stream/to end") << 2 << "start toend" << "play seek=59500" << 59500.0 << 59500.0;
        QTest::newRow("wave/to end of a short file") << 1 << "len=300 start toend" << "close open From=1 play close open From=0 play"
                                                     << 0.0 << 0.0;
        QTest::newRow("stream/to end of a short file") << 2 << "len=300 start toend" << "play seek=0" << 0.0 << 0.0;
        // Pause and continue: the wave device closes and resumes at the pause
        // position, which becomes both marks; the stream keeps its marks.
        QTest::newRow("wave/pause, continue, space") << 1 << "start pos=7000 pause continue pos=9000 space"
                                                     << "close open From=1 play close close open From=7000 play "
                                                        "close open From=7000 To=9000 play"
                                                     << 7000.0 << 9000.0;
        QTest::newRow("stream/pause, continue, space") << 2 << "start pos=7000 pause continue pos=9000 space"
                                                       << "play pause play repeat=1-9000" << 1.0 << 9000.0;
        // A pause inside the wave loop closes the device; the loop timer never
        // restarts the stretch while it is closed; continuing plays the rest of the stretch.
        QTest::newRow("wave/pause in repeat") << 1 << "start pos=10000 space pos=4000 pause t1 t1 continue"
                                              << "close open From=1 play close open From=1 To=10000 play "
                                                 "close close open From=4000 To=10000 play"
                                              << 1.0 << 10000.0;
        QTest::newRow("stream/pause in repeat") << 2 << "start pos=10000 space pos=4000 pause continue"
                                                << "play repeat=1-10000 pause play" << 1.0 << 10000.0;
    }
    void repeatAndSkips()
    {
        std::unique_ptr<Rig> rig;
        runRowScript(rig);
        if (QTest::currentTestFailed())
            return;
        // Every script ends playing or repeating: space presses repeat.
        QCOMPARE(rig->view.focus, PlayerButton::Repeat);
    }

    // With a pause or a number of passes set, the player loops the stretch
    // itself (the wave loop's tick restarts nothing); once the passes run
    // out, the next tick shows what a press of space would have shown, and
    // the next space closes the next stretch from the old one's end.
    void plannedPassesLoopOnThePlayer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<int>("state"); // the DisplayState at the end
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        const int repeating = int(DisplayState::Repeating), playingOn = int(DisplayState::PlayingResumed);
        QTest::newRow("wave/pause: the tick restarts nothing")
            << 1 << 1500 << 0 << "start pos=10000 space t1 t1 status"
            << "close open From=1 play close open From=1 To=10000 repeat@1+0" << repeating << 1.0 << 10000.0;
        QTest::newRow("wave/passes run out, then the next stretch")
            << 1 << 0 << 3 << "start pos=10000 space t1 ranout status pos=20000 space"
            << "close open From=1 play close open From=1 To=10000 repeat@1+0 close open From=10000 To=20000 repeat@10000+0"
            << repeating << 10000.0 << 20000.0;
        QTest::newRow("wave/passes run out, seen by the loop's tick")
            << 1 << 1500 << 2 << "start pos=10000 space ranout pos=10500 t1"
            << "close open From=1 play close open From=1 To=10000 repeat@1+0" << playingOn << 10000.0 << 10000.0;
        // Paused in the second pass: continuing goes on counting from the passes heard.
        QTest::newRow("wave/pause and continue in the loop")
            << 1 << 1500 << 3 << "start pos=10000 space passes=1 pos=4000 pause t1 continue"
            << "close open From=1 play close open From=1 To=10000 repeat@1+0 close close open From=1 To=10000 repeat@4000+1"
            << int(DisplayState::RepeatResumed) << 1.0 << 10000.0;
        // Paused in the rest after a pass: the next pass starts at the stretch's start.
        QTest::newRow("wave/pause in the rest")
            << 1 << 1500 << 0 << "start pos=10000 space pos=9999 pause continue"
            << "close open From=1 play close open From=1 To=10000 repeat@1+0 close close open From=1 To=10000 repeat@1+0"
            << int(DisplayState::RepeatResumed) << 1.0 << 10000.0;
        // Space in the loop or its pause leaves it at the stretch's end, as ever.
        QTest::newRow("wave/space in the pause") << 1 << 1500 << 0 << "start pos=10000 space pos=9999 space"
                                                 << "close open From=1 play close open From=1 To=10000 repeat@1+0 "
                                                    "close open From=10000 play"
                                                 << playingOn << 10000.0 << 10000.0;
        QTest::newRow("stream/passes run out") << 2 << 0 << 3 << "start pos=10000 space t2 ranout pos=10050 t2 pos=20000 space"
                                               << "play repeat=1-10000 repeat=10000-20000" << repeating << 10000.0 << 20000.0;
        QTest::newRow("stream/paused when they run out") << 2 << 1500 << 3 << "start pos=10000 space pause ranout t2"
                                                         << "play repeat=1-10000 pause" << int(DisplayState::Paused) << 1.0
                                                         << 10000.0;
    }
    void plannedPassesLoopOnThePlayer()
    {
        QFETCH(int, kind);
        QFETCH(int, pauseMs);
        QFETCH(int, passes);
        QFETCH(QString, script);
        QFETCH(QString, calls);
        QFETCH(int, state);
        QFETCH(double, start);
        QFETCH(double, end);
        Rig rig(kind);
        rig.engine.SetRepeatPause(pauseMs);
        rig.engine.SetRepeatPasses(passes);
        QCOMPARE(rig.wave.take(), QString("plan=%1/0 plan=%1/%2").arg(pauseMs).arg(passes));
        rig.stream.take();
        rig.run(script);
        QCOMPARE(rig.calls(), calls);
        QCOMPARE(int(rig.engine.displayState()), state);
        QCOMPARE(rig.engine.segmentStart(), start);
        QCOMPARE(rig.engine.segmentEnd(), end);
        if (DisplayState(state) == DisplayState::PlayingResumed) {
            // As a press of space leaves it.
            Rig pressed(kind);
            pressed.run("start pos=10000 space space");
            QCOMPARE(rig.view.status, pressed.view.status);
            QCOMPARE(rig.view.lamp, pressed.view.lamp);
            QCOMPARE(rig.view.buttons(), pressed.view.buttons());
            QCOMPARE(rig.view.focus, pressed.view.focus);
            QVERIFY(!rig.engine.isWaveLoopRunning());
        }
    }

    // A mark put right while repeating: the end and the start move by 100
    // ms from the next pass on, never outside the recording nor to a stretch
    // under 200 ms; the moved end is where play goes on after the loop and
    // where the next stretch starts. Outside the loop, and paused, the keys do nothing.
    void stretchMovedByKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        const QString wave = "close open From=1 play close open From=1 To=10000 play ";
        QTest::newRow("wave/end earlier, next pass") << 1 << "start pos=10000 space end- end- pos=10000 t1"
                                                     << wave + "close open From=1 To=9800 play" << 1.0 << 9800.0;
        QTest::newRow("wave/start later, then leave") << 1 << "start pos=10000 space start+ end+ pos=4000 space"
                                                      << wave + "close open From=10100 play" << 10100.0 << 10100.0;
        // The pass under way stops at the old end and restarts there; later passes stop at the new one.
        QTest::newRow("wave/the moved end restarts the loop") << 1 << "start pos=10000 space end- t1 pos=10000 t1 pos=9900 t1"
                                                              << wave + "close open From=1 To=9900 play close open From=1 To=9900 play"
                                                              << 1.0 << 9900.0;
        QTest::newRow("wave/start never before 0") << 1 << "start pos=10000 space start- start-" << wave.trimmed() << 0.0 << 10000.0;
        QTest::newRow("wave/end never past the length") << 1 << "len=10050 start pos=10000 space end+ end+" << wave.trimmed() << 1.0
                                                        << 10050.0;
        QTest::newRow("wave/not under 200 ms") << 1 << "start pos=10000 space space pos=10300 space start+ start+ end- end-"
                                               << wave + "close open From=10000 play close open From=10000 To=10300 play"
                                               << 10100.0 << 10300.0;
        QTest::newRow("wave/not outside the loop") << 1 << "start pos=10000 end- start+" << "close open From=1 play" << 1.0 << 1.0;
        QTest::newRow("wave/not while paused") << 1 << "start pos=10000 space pause end-"
                                               << wave + "close" << 1.0 << 10000.0;
        QTest::newRow("stream/both, then the next stretch") << 2 << "start pos=10000 space end- start+ pos=9950 space pos=15000 space"
                                                            << "play repeat=1-10000 move=1-9900 move=101-9900 seek=9900 "
                                                               "repeat=9900-15000"
                                                            << 9900.0 << 15000.0;
        QTest::newRow("stream/short stretch only grows") << 2 << "start pos=10000 space space pos=10150 space end- start+ end+"
                                                         << "play repeat=1-10000 seek=10000 repeat=10000-10150 move=10000-10250"
                                                         << 10000.0 << 10250.0;
    }
    void stretchMovedByKeys()
    {
        std::unique_ptr<Rig> rig;
        runRowScript(rig);
    }

    // With marks in pauses on, the mark of each press is where the player
    // finds the pause near the sound heard, on both players, so that it is
    // the end of one stretch and the start of the next; off, or where the
    // pause would lie before the stretch's start, it is the sound heard.
    void marksInPauses()
    {
        const struct {
            int kind;
            bool on;
            qint64 offset;
            double firstEnd, secondEnd;
        } cases[] = {{1, true, -180, 9820, 19820}, {2, true, -180, 9820, 19820}, {1, false, -180, 10000, 20000},
                     {2, false, -180, 10000, 20000}, {2, true, -10005, 10000, 20000}};
        for (const auto& c : cases) {
            Rig rig(c.kind);
            rig.engine.SetMarksInPauses(c.on);
            rig.wave.pauseOffset = rig.stream.pauseOffset = c.offset;
            rig.run("start pos=10000 space");
            QCOMPARE(rig.engine.segmentEnd(), c.firstEnd);
            rig.run("space pos=20000 space");
            QCOMPARE(rig.engine.segmentStart(), c.firstEnd);
            QCOMPARE(rig.engine.segmentEnd(), c.secondEnd);
        }
    }

    void timersFollowTheOperations()
    {
        Rig wave(1);
        wave.run("start");
        QVERIFY(!wave.engine.isWaveLoopRunning());
        wave.run("pos=3000 space");
        QVERIFY(wave.engine.isWaveLoopRunning());
        wave.run("pause"); // pausing changes no timer
        QVERIFY(wave.engine.isWaveLoopRunning());
        wave.run("continue space");
        QVERIFY(!wave.engine.isWaveLoopRunning());

        Rig stream(2);
        stream.run("start");
        QVERIFY(stream.engine.isFollowingStream());
        stream.run("pos=3000 space space");
        QVERIFY(stream.engine.isFollowingStream());
        stream.run("stop");
        QVERIFY(!stream.engine.isFollowingStream());
    }

    // The wave side at the end of a single file: only the slider and the time change.
    void waveEndOfFileKeepsShowingPlay()
    {
        Rig rig(1);
        rig.run("start pos=60000 status");
        QCOMPARE(rig.view.slider, 1000);
        QCOMPARE(rig.view.positionText, QString("01:00.0"));
        QCOMPARE(rig.view.status, QString("正在播放..."));
        QCOMPARE(rig.calls(), QString("close open From=1 play"));
    }

    void waveEndOfFileMovesToTheNextEntry()
    {
        Rig rig(1);
        rig.list({"/lessons/unit2.wav"});
        rig.run("start");
        rig.view.windowEnabled = false; // the list manager is open
        rig.run("pos=60000 status");
        QCOMPARE(rig.view.file, QString("/lessons/unit2.wav"));
        QCOMPARE(rig.engine.playList().taken(), 2);
        // The next entry is cued as the first starts (before its play), so that it follows without a gap.
        QCOMPARE(rig.calls(), QString("close open cue=/lessons/unit2.wav@1 From=1 play close open From=1 play"));
        QVERIFY(!rig.view.focusedWhileDisabled);
        QVERIFY(!rig.view.windowEnabled);
    }

    // The stream's end: position 0 once it has run past 100 ms; never in the first 100 ms.
    void streamEndOfFile()
    {
        Rig rig(2);
        rig.run("start pos=0 t2 pos=80 t2 pos=0 t2");
        QCOMPARE(rig.engine.streamPhase(), Engine::StreamPhase::Starting);
        QCOMPARE(rig.view.status, QString("正在播放..."));
        QCOMPARE(rig.view.lengthText, QString("01:00.0"));
        rig.run("pos=30000 t2");
        QCOMPARE(rig.engine.streamPhase(), Engine::StreamPhase::Running);
        QCOMPARE(rig.view.slider, 500);
        rig.view.windowEnabled = false; // the Help window is open
        rig.run("pos=0 t2");
        QCOMPARE(rig.view.status, QString("停止播放"));
        QCOMPARE(rig.view.positionText, QString("00:00.0"));
        QVERIFY(!rig.view.windowEnabled);
        QVERIFY(!rig.view.focusedWhileDisabled);
    }

    // The player says when the recording has ended: the next entry starts
    // then, without waiting for a display tick.
    void streamEndOfFileMovesToTheNextEntry()
    {
        Rig rig(2);
        rig.list({"/lessons/unit2.mp3"});
        rig.run("start pos=30000 t2 ended");
        QCOMPARE(rig.stream.source, QString("/lessons/unit2.mp3"));
        QCOMPARE(rig.engine.streamPhase(), Engine::StreamPhase::Starting);
        QCOMPARE(rig.view.status, QString("正在播放..."));
        QCOMPARE(rig.calls(), QString("cue=/lessons/unit2.mp3 play play"));
    }

    // A stretch repeated up to the end of a list entry moves on to the next
    // entry, which plays normally.
    void repeatReachingTheEndMovesOn()
    {
        for (int kind : {1, 2}) {
            Rig rig(kind);
            rig.list({Rig::lesson(kind, 2)});
            // The wave mark falls on the end; the stream's loop is overtaken by the clip's end.
            rig.run(kind == 1 ? "start pos=60000 space status" : "start pos=30000 t2 space ended");
            QCOMPARE(rig.view.file, Rig::lesson(kind, 2));
            QCOMPARE(rig.engine.playList().taken(), 2);
            QCOMPARE(rig.engine.repeatState(), Engine::RepeatState::PlayingOn);
            QCOMPARE(rig.view.status, QString("正在播放..."));
            QVERIFY(!rig.engine.isWaveLoopRunning());
        }
    }

    // An entry that cannot be played: the learner is told and the list goes
    // on with the next entry; a failing last entry ends the list stopped.
    void unplayableEntryIsSkipped()
    {
        for (int kind : {1, 2}) {
            Rig rig(kind);
            const QString ext = kind == 1 ? ".wav" : ".mp3";
            rig.list({"/lessons/gone" + ext, "/lessons/unit3" + ext, "/lessons/gone" + ext});
            rig.wave.failingFile = rig.stream.failingFile = "/lessons/gone" + ext;
            rig.run(kind == 1 ? "start" : "start pos=30000 t2");
            rig.view.windowEnabled = false; // the list manager is open
            rig.run(kind == 1 ? "pos=60000 status" : "pos=0 t2");
            QCOMPARE(rig.dialogs.messages.size(), 1);
            QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
            QVERIFY(rig.dialogs.messages[0].text.contains("gone" + ext));
            QCOMPARE(rig.view.file, "/lessons/unit3" + ext);
            QCOMPARE(rig.engine.playList().taken(), 3);
            QCOMPARE(rig.view.status, QString("正在播放..."));
            QVERIFY(!rig.view.windowEnabled);
            QVERIFY(!rig.view.focusedWhileDisabled);

            rig.run(kind == 1 ? "pos=60000 status" : "pos=30000 t2 pos=0 t2");
            QCOMPARE(rig.dialogs.messages.size(), 2);
            QCOMPARE(rig.engine.playList().taken(), 4);
            QCOMPARE(rig.view.status, QString("停止播放"));
            QCOMPARE(rig.view.focus, PlayerButton::Play);
            QVERIFY(!rig.engine.AdvancePlayList());
            QCOMPARE(rig.engine.playList().taken(), 4);
            QVERIFY(!rig.view.windowEnabled);
        }
    }

    // A damaged recording is reported once its playing has ended: when the
    // list has already moved on, the entry now playing is left alone.
    void lateFailureLeavesTheNextEntryPlaying()
    {
        Rig rig(2);
        rig.list({"/lessons/unit2.mp3", "/lessons/unit3.mp3"});
        rig.run("start pos=30000 t2 pos=0 t2");
        rig.calls();
        rig.engine.ReportPlaybackFailure("/lessons/unit1.mp3", "文件已损坏");
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.view.file, QString("/lessons/unit2.mp3"));
        QCOMPARE(rig.engine.playList().taken(), 2);
        QCOMPARE(rig.view.status, QString("正在播放..."));
        QCOMPARE(rig.calls(), QString());
    }

    // A length of 0 (not yet known) at a slider update shows an empty bar.
    void zeroLengthDoesNotDivide()
    {
        Rig stream(2);
        stream.run("len=0 start pos=500 t2");
        QCOMPARE(stream.view.slider, 0);
        Rig wave(1);
        wave.run("len=0 start pos=0 status");
        QCOMPARE(wave.view.slider, 0);
    }

    // A recording that cannot be opened: the learner is told, and the player shows the stop.
    void openFailureIsReported()
    {
        for (int kind : {1, 2}) {
            Rig rig(kind);
            rig.wave.failingFile = rig.stream.failingFile = rig.view.file;
            rig.run("start");
            QCOMPARE(rig.dialogs.messages.size(), 1);
            QCOMPARE(rig.dialogs.messages[0].title, QString("提示窗口"));
            QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
            QVERIFY(rig.dialogs.messages[0].text.contains(rig.view.file));
            QVERIFY(rig.dialogs.messages[0].text.contains("文件不存在"));
            QCOMPARE(rig.view.status, QString("停止播放"));
            QCOMPARE(rig.view.buttons(), QString("TTFFTFFFFT"));
            QCOMPARE(rig.view.focus, PlayerButton::Play);
        }
    }

    void soundUnavailableIsSaidOnce()
    {
        Rig rig(1);
        rig.engine.ReportSoundUnavailable("没有找到声音设备");
        rig.engine.ReportSoundUnavailable("声音设备已断开");
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY(rig.dialogs.messages[0].text.contains("没有找到声音设备"));
    }

    // A speed reaches both players, whichever plays, as an allowed one:
    // within 0.50..1.50, on a step of 0.05; the display and the state do not change.
    void speedReachesBothPlayersSnapped()
    {
        const std::pair<int, int> cases[] = {{80, 80}, {82, 80}, {83, 85}, {50, 50}, {30, 50}, {150, 150},
                                             {400, 150}, {-5, 50}, {100, 100}};
        for (const auto& [asked, got] : cases) {
            Rig rig(2);
            rig.run("start pos=3000 space");
            const QString buttons = rig.view.buttons();
            rig.engine.SetSpeed(asked);
            QCOMPARE(rig.engine.speed(), got);
            QCOMPARE(rig.wave.speed, got);
            QCOMPARE(rig.stream.speed, got);
            QCOMPARE(rig.view.buttons(), buttons);
            QCOMPARE(rig.engine.repeatState(), Engine::RepeatState::Repeating);
        }
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
