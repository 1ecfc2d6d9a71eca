#include "Fixtures.h"
#include "RepeatWitness.h"
#include "KeyedWindow.h"

#include <random>

// The study core under a learner who never stops pressing: the real main
// window driven by keys, the real sound device, and a private sound server
// whose pipe sink records what a listener hears. Presses come at random
// moments from a fixed seed, many of them placed within 25 ms of the seam
// between two passes, where the loop restarts.
//
// SOAK_SECONDS sets how long each side is driven (default 60).
class TestSoak : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;
    static constexpr int kLengthS = 60;
    using Clock = SoundServer::Clock;

    SoundServer m_server;
    QTemporaryDir m_media;
    std::vector<qint16> m_noise;

    QString media(const QString& name) const { return m_media.filePath(name); }

    // Drives one side; `source` is what a straight decode of `file` gives.
    void soak(const QString& file, const std::vector<qint16>& source, unsigned seed)
    {
        const bool wave = file.endsWith(".wav");
        KeyedWindow keyed;
        MainWindow& w = keyed.window;
        Engine& engine = keyed.engine;
        std::mt19937 random(seed);
        auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
        auto position = [&] { return keyed.position(); };
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { keyed.press(key, modifiers); };
        auto waitFor = [&](auto condition, int limitMs) { return keyed.waitFor(condition, limitMs); };

        const qint64 firstFrame = m_server.frames();
        keyed.open(file);
        QTRY_VERIFY(position() > 50);

        const int seconds = qEnvironmentVariableIntValue("SOAK_SECONDS") > 0 ? qEnvironmentVariableIntValue("SOAK_SECONDS") : 60;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        int seamPresses = 0;
        while (Clock::now() < end) {
            const qint64 at = position();
            const bool playingOn = engine.repeatState() == Engine::RepeatState::PlayingOn;
            if (playingOn && (at > (kLengthS - 4) * 1000 || at < 0 || w.playButton->hasFocus())) {
                press(Qt::Key_S, Qt::AltModifier); // near the end, or stopped: play again from the start
                QTest::qWait(uniform(100, 400));
                continue;
            }
            if (engine.repeatState() == Engine::RepeatState::PlayingOn) {
                QTest::qWait(uniform(150, 1200));
                if (chance(0.7)) {
                    press(Qt::Key_Space);
                } else if (chance(0.4)) {
                    press(Qt::Key_Z, Qt::AltModifier);
                    QTest::qWait(uniform(100, 500));
                    press(Qt::Key_Z, Qt::AltModifier);
                } else if (position() < (kLengthS - 35) * 1000) {
                    press(Qt::Key_D, Qt::AltModifier);
                } else {
                    press(Qt::Key_A, Qt::AltModifier);
                }
                continue;
            }
            // Repeating: let up to two passes go by, then leave at a moment
            // near a seam (within 25 ms either side) or anywhere in a pass.
            const double mark = engine.segmentEnd();
            const int seams = uniform(0, 2);
            const bool nearSeam = chance(0.6);
            const int offset = uniform(-25, 25);
            bool ok = true;
            for (int s = 0; s < seams && ok; ++s) {
                ok = waitFor([&] { return position() >= mark; }, 5000);
                ok = ok && waitFor([&] { return position() < mark - 5 || position() < 0; }, 3000);
            }
            if (nearSeam && ok) {
                ++seamPresses;
                if (offset < 0) {
                    waitFor([&] { return position() >= mark + offset; }, 5000);
                } else if (!wave || chance(0.5)) {
                    waitFor([&] { return position() >= mark; }, 5000);
                    QTest::qWait(offset);
                } else {
                    // The wave side waits up to a loop tick between passes: press just after the restart.
                    waitFor([&] { return position() >= mark; }, 5000);
                    waitFor([&] { return position() < mark - 5; }, 3000);
                    QTest::qWait(offset);
                }
            } else {
                QTest::qWait(uniform(30, 900));
            }
            if (chance(0.12)) {
                press(Qt::Key_Z, Qt::AltModifier);
                QTest::qWait(uniform(100, 500));
                press(Qt::Key_Z, Qt::AltModifier);
            } else {
                press(Qt::Key_Space);
            }
        }
        if (engine.repeatState() == Engine::RepeatState::Repeating)
            press(Qt::Key_Space);
        QTest::qWait(300);
        press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(200);

        QCOMPARE(keyed.rig.dialogs.messages.size(), 0); // no failure, and the device never went silent
        const auto heard = HeardRuns::locate(m_server.samples(firstFrame), source, 2);
        RepeatWitness witness;
        const double slack = SoundServer::timingSlackMs();
        witness.check(heard, firstFrame, m_server, keyed.actions, wave, kRate, 250 + slack);
        qInfo("%s: %d presses (%d near a seam); %s", wave ? "wav" : "mp3", int(keyed.actions.size()), seamPresses,
              qPrintable(witness.summary()));
        for (const QString& fault : witness.faults.mid(0, 20))
            qWarning("%s", qPrintable(fault));
        // A pass every three seconds at least: more than 20 in the minute a side.
        QVERIFY(witness.passes > seconds / 3);
        QVERIFY(witness.faults.isEmpty());
        // A streaming pass ends when the 20 ms loop tick sees it past the
        // mark; the sink then still plays what it holds (20 ms here). A tick
        // or a server reply can come late on a busy machine: most passes, not all.
        QVERIFY2(RepeatWitness::share(witness.overshootsMs, 20 + 20 + 10 + slack) >= 0.9, qPrintable(witness.summary()));
        QVERIFY2(RepeatWitness::share(witness.resumeDelaysMs, 60 + slack) >= 0.9, qPrintable(witness.summary()));
        // Marks within 10 ms of the sample heard at the press, but for the
        // rare one taken just after the stream started again, before the
        // server's figures for the new start came back from a busy server.
        std::vector<double> markErrors;
        for (double e : witness.markErrorsMs)
            markErrors.push_back(std::abs(e));
        QVERIFY2(RepeatWitness::share(markErrors, 10 + slack) >= 0.9, qPrintable(witness.summary()));
    }

private slots:
    void initTestCase()
    {
        START_LISTENING_SERVER(m_server, kRate);
        m_noise = Fixtures::whiteNoise(qint64(kRate) * kLengthS, 2, 11);
        QVERIFY(Fixtures::writeWav(media("noise.wav"), kRate, 2, m_noise));
        QVERIFY(Fixtures::encode(media("noise.wav"), media("noise.mp3"), {"-b:a", "128k"}));
    }

    void waveSide() { soak(media("noise.wav"), m_noise, 1); }
    void streamSide() { soak(media("noise.mp3"), Fixtures::decodeStraight(media("noise.mp3")), 2); }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
