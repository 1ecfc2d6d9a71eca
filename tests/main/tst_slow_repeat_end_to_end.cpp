#include "ClickedTone.h"
#include "Fixtures.h"
#include "KeyedWindow.h"
#include "SlowRepeatWitness.h"

#include <algorithm>
#include <cmath>

// The repeat loop slower and faster, as a listener hears it: the real main
// window driven by keys, the real sound device, and a private sound server
// whose pipe sink records every sample played. Stretched sound cannot be
// found sample by sample in its source, so the recording played is a tone
// with a click every 100 ms, each click at a pitch of its own (ClickedTone),
// and SlowRepeatWitness measures what was heard.
class TestSlowRepeatEndToEnd : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;
    using Clock = SoundServer::Clock;

    SoundServer m_server;
    QTemporaryDir m_media;
    // Where each click of the recording played starts in it, in seconds, as
    // the click finder places it in a straight decode.
    QHash<QString, std::vector<double>> m_onsets;
    // Every row's figures that rest on when a press or a change was made.
    std::vector<double> m_timingErrorsMs;

    QString media(const QString& name) const { return m_media.filePath(name); }

private slots:
    void initTestCase()
    {
        START_LISTENING_SERVER(m_server, kRate);
        const std::vector<qint16> tone = ClickedTone::make(kRate);
        QVERIFY(Fixtures::writeWav(media("clicks.wav"), kRate, 2, tone));
        QVERIFY(Fixtures::encode(media("clicks.wav"), media("clicks.mp3"), {"-b:a", "128k"}));
        for (const QString name : {"clicks.wav", "clicks.mp3"}) {
            const std::vector<qint16> decoded = Fixtures::decodeStraight(media(name));
            std::vector<double> onsets(ClickedTone::kClicks, -1);
            for (const auto& click : ClickedTone::locate(decoded, 0, qint64(decoded.size()) / 2, kRate))
                onsets[size_t(click.index)] = click.frame / kRate;
            QVERIFY2(std::count(onsets.begin(), onsets.end(), -1.0) == 0, qPrintable(name));
            m_onsets[name] = onsets;
        }
    }

    void slowerAndFaster_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("speed");
        QTest::newRow("wav at 75") << "clicks.wav" << 75;
        QTest::newRow("wav at 125") << "clicks.wav" << 125;
        QTest::newRow("mp3 at 75") << "clicks.mp3" << 75;
        QTest::newRow("mp3 at 125") << "clicks.mp3" << 125;
    }

    // At `speed`: play, space at 0.7 s, two passes and a quarter, the other
    // speed (75 and 125 swap) while repeating, a pass and a quarter, pause,
    // the first speed again while paused, continue, a pass and a quarter
    // after the rest of the one paused in, space to leave, stop. Each pass
    // is the same frames as the others at its speed and lasts the stretch
    // over the speed; the tone is heard whole at 440 Hz; the mark, and the
    // sound after each change, pause and leaving, are the source heard then.
    void slowerAndFaster()
    {
        QFETCH(QString, file);
        QFETCH(int, speed);
        const int other = 200 - speed;
        const bool wave = file.endsWith(".wav");
        KeyedWindow keyed;
        Engine& engine = keyed.engine;
        engine.SetSpeed(speed);

        const qint64 firstFrame = m_server.frames();
        keyed.open(media(file));
        QTRY_VERIFY_WITH_TIMEOUT(keyed.position() >= 700, 3000);
        keyed.press(Qt::Key_Space);
        QCOMPARE(engine.repeatState(), Engine::RepeatState::Repeating);
        const double from = engine.segmentStart();
        const double to = engine.segmentEnd();
        // Waits until `pass` more passes have started and the position is
        // `fraction` of the way into the last of them. An access key acts as
        // it is pressed: pressed three tenths in, it acts well inside the
        // pass, leaving enough of it on either side.
        qint64 last = keyed.position();
        auto intoPass = [&](int pass, double fraction) {
            int started = 0;
            return keyed.waitFor([&] {
                const qint64 now = keyed.position();
                if (now < 0) // the wave device is closed between passes
                    return false;
                if (now < last - (to - from) / 2)
                    ++started;
                last = now;
                return started >= pass && now >= from + (to - from) * fraction;
            }, 8000);
        };

        QVERIFY(intoPass(2, 0.25));
        const Clock::time_point changed = Clock::now();
        engine.SetSpeed(other);
        QVERIFY(intoPass(2, 0.3));
        keyed.press(Qt::Key_Z, Qt::AltModifier);
        QTRY_COMPARE(engine.displayState(), DisplayState::Paused); // a busy machine clicks later
        QTest::qWait(250);
        engine.SetSpeed(speed);
        QTest::qWait(150);
        keyed.press(Qt::Key_Space);
        last = keyed.position();
        QVERIFY(intoPass(2, 0.25));
        keyed.press(Qt::Key_Space);
        QCOMPARE(engine.repeatState(), Engine::RepeatState::PlayingOn);
        QTest::qWait(600);
        keyed.press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);

        // The sink frames heard at the presses: the repeat key as it went
        // down, the pause once the engine had run it.
        auto heardAt = [&](PlayerButton command, Engine::RepeatState before, bool atDone) -> qint64 {
            for (const PlayerAction& a : keyed.actions)
                if (a.command == command && a.repeatBefore == before)
                    return m_server.frameHeardAt(atDone ? a.done : a.pressed) - firstFrame;
            return -1;
        };
        const SlowRepeatWitness::Moments moments{
            heardAt(PlayerButton::Repeat, Engine::RepeatState::PlayingOn, false),
            m_server.frameHeardAt(changed) - firstFrame,
            heardAt(PlayerButton::Pause, Engine::RepeatState::Repeating, true),
            heardAt(PlayerButton::Repeat, Engine::RepeatState::Repeating, false),
            from,
            to};
        QVERIFY(moments.repeatPressed >= 0 && moments.paused >= 0 && moments.leftPressed >= 0);
        const SlowRepeatWitness::Heard heard = SlowRepeatWitness::measure(m_server.samples(firstFrame), kRate, m_onsets[file],
                                                                          moments, speed, other, wave);
        qInfo("%s at %d: %s", qPrintable(file), speed, qPrintable(heard.summary()));
        m_timingErrorsMs.insert(m_timingErrorsMs.end(), heard.timingErrorsMs.begin(), heard.timingErrorsMs.end());
        QVERIFY2(heard.faults.isEmpty(), qPrintable(heard.faults.join(QStringLiteral("\n"))));
    }

    // The mark and the sound after each change of speed and pause within
    // 10 ms of the source heard then, but for one of them: a busy machine
    // may answer one press late (see SlowRepeatWitness::Heard).
    void cleanupTestCase()
    {
        const double limit = 10 + SoundServer::timingSlackMs();
        QStringList figures;
        for (double e : m_timingErrorsMs)
            figures << QString::number(e, 'f', 2);
        const auto late = std::count_if(m_timingErrorsMs.begin(), m_timingErrorsMs.end(),
                                        [limit](double e) { return std::abs(e) > limit; });
        QVERIFY2(late <= 1, qPrintable(QStringLiteral("%1 of these figures past %2 ms: %3")
                                           .arg(late)
                                           .arg(limit)
                                           .arg(figures.join(QStringLiteral(", ")))));
    }
};

QTEST_MAIN(TestSlowRepeatEndToEnd)
#include "tst_slow_repeat_end_to_end.moc"
