#include "AudioFormat.h"
#include "Decoder.h"
#include "Fixtures.h"
#include "KeyedWindow.h"
#include "TimeStretch.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Shadowing as a listener hears it: the real main window and sound device,
// a private sound server whose pipe sink records every sample played, a
// pause between passes and a number of passes set in the engine, and the
// space bar pressed. Each pass is bit for bit the stretch, each pause is
// silence as long as asked (within 20 ms), and once the passes run out the
// recording goes on from the mark.
class TestShadowingEndToEnd : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;
    SoundServer m_server;
    QTemporaryDir m_media;
    std::vector<qint16> m_noise;
    std::vector<qint16> m_mp3Noise;
    QString media(const QString& name) const { return m_media.filePath(name); }

    static QString describe(const std::vector<HeardRuns::Run>& runs, size_t from)
    {
        QStringList parts;
        for (size_t i = from; i < runs.size() && i < from + 12; ++i)
            parts << QString("%1:%2").arg(runs[i].sourceFrame).arg(runs[i].frames);
        return parts.join(' ');
    }

private slots:
    void initTestCase()
    {
        START_LISTENING_SERVER(m_server, kRate);
        m_noise = Fixtures::whiteNoise(kRate * 6, 2, 3);
        QVERIFY(Fixtures::writeWav(media("noise.wav"), kRate, 2, m_noise));
        QVERIFY(Fixtures::encode(media("noise.wav"), media("noise.mp3"), {"-b:a", "128k"}));
        QString error;
        auto decoder = Decoder::openFile(media("noise.mp3"), &error);
        QVERIFY(decoder);
        m_mp3Noise.resize(size_t(kRate) * 6 * 2);
        m_mp3Noise.resize(size_t(decoder->read(m_mp3Noise.data(), kRate * 6) * 2));
    }

    void passesAndPauses_data()
    {
        QTest::addColumn<bool>("mp3");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("spaceInPause"); // space in the second pause leaves the loop
        for (const bool mp3 : {false, true}) {
            const QString kind = mp3 ? "mp3" : "wav";
            QTest::newRow(qPrintable(kind + ", pause 1.5 s, space in the pause")) << mp3 << 1500 << 0 << true;
            QTest::newRow(qPrintable(kind + ", 3 passes")) << mp3 << 0 << 3 << false;
            QTest::newRow(qPrintable(kind + ", pause 0.5 s, 2 passes")) << mp3 << 500 << 2 << false;
        }
    }
    void passesAndPauses()
    {
        QFETCH(bool, mp3);
        QFETCH(int, pauseMs);
        QFETCH(int, passes);
        QFETCH(bool, spaceInPause);
        const std::vector<qint16>& source = mp3 ? m_mp3Noise : m_noise;
        KeyedWindow keyed;
        keyed.engine.SetRepeatPause(pauseMs);
        keyed.engine.SetRepeatPasses(passes);
        const qint64 firstFrame = m_server.frames();
        keyed.open(media(mp3 ? "noise.mp3" : "noise.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(keyed.position() >= 400, 3000);
        keyed.press(Qt::Key_Space);
        const double start = keyed.engine.segmentStart(), mark = keyed.engine.segmentEnd();
        const int passMs = int(mark - start);
        if (spaceInPause) {
            QTest::qWait(2 * passMs + pauseMs + 700);
            keyed.press(Qt::Key_Space);
            QCOMPARE(keyed.engine.repeatState(), Engine::RepeatState::PlayingOn);
        } else {
            QTest::qWait(passes * (passMs + pauseMs) + 100);
            // The passes have run out: the window shows play going on by itself within a tick.
            QTRY_COMPARE_WITH_TIMEOUT(keyed.engine.repeatState(), Engine::RepeatState::PlayingOn, 700);
            QCOMPARE(keyed.window.statusLabel->text(), QString("正在播放..."));
            QCOMPARE(keyed.engine.segmentStart(), mark);
        }
        QTest::qWait(500);
        keyed.press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);

        const auto runs = HeardRuns::locate(m_server.samples(firstFrame), source, 2);
        const AudioFormat format{kRate, 2};
        const qint64 startFrame = format.frameOf(qint64(start)), markFrame = format.frameOf(qint64(mark));
        const qint64 pass = markFrame - startFrame;
        // The first pass: the first run of exactly the stretch (the play
        // before it went on past the mark until the press was heard).
        size_t i = 0;
        while (i < runs.size() && !(runs[i].sourceFrame == startFrame && runs[i].frames == pass))
            ++i;
        const int heardPasses = spaceInPause ? 2 : passes;
        std::vector<double> seams;
        for (int n = 0; n < heardPasses; ++n, ++i) {
            const bool last = n + 1 == heardPasses;
            QVERIFY2(i < runs.size() && runs[i].sourceFrame == startFrame, qPrintable(describe(runs, i)));
            // Without a pause the last pass runs straight on into the play after it.
            if (last && pauseMs == 0) {
                QVERIFY2(runs[i].frames >= pass + kRate / 5, qPrintable(describe(runs, i)));
                break;
            }
            QVERIFY2(runs[i].frames == pass, qPrintable(QString("pass %1: %2").arg(n + 1).arg(describe(runs, i))));
            if (pauseMs == 0)
                continue;
            ++i;
            QVERIFY2(i < runs.size() && runs[i].sourceFrame == HeardRuns::Silence, qPrintable(describe(runs, i)));
            const double seamMs = runs[i].frames * 1000.0 / kRate;
            seams.push_back(seamMs);
            if (last && spaceInPause)
                QVERIFY2(seamMs < pauseMs, qPrintable(describe(runs, i)));
            else
                QVERIFY2(std::abs(seamMs - pauseMs) <= 20, qPrintable(QString("pause %1 ms").arg(seamMs)));
            if (last) {
                // On from the mark: the stretch's end, at once.
                ++i;
                QVERIFY2(i < runs.size() && runs[i].sourceFrame == markFrame && runs[i].frames >= kRate / 5,
                         qPrintable(describe(runs, i)));
            }
        }
        QStringList shown;
        for (double s : seams)
            shown << QString::number(s, 'f', 1);
        qInfo("%s: pass %lld frames, pauses heard %s ms", QTest::currentDataTag(), pass, qPrintable(shown.join(", ")));
    }

    // Slower, the same: at 80 % each pass is the stretch drawn out, bit for
    // bit like the one before and exactly its length over the speed, each
    // pause as long as set (it is not drawn out), and after the third pass
    // and its pause the recording goes on.
    void slowerPassesAndPauses_data()
    {
        QTest::addColumn<bool>("mp3");
        QTest::newRow("wav") << false;
        QTest::newRow("mp3") << true;
    }
    void slowerPassesAndPauses()
    {
        QFETCH(bool, mp3);
        constexpr int kSpeed = 80, kPauseMs = 1500, kPasses = 3;
        KeyedWindow keyed;
        keyed.engine.SetSpeed(kSpeed);
        keyed.engine.SetRepeatPause(kPauseMs);
        keyed.engine.SetRepeatPasses(kPasses);
        const qint64 firstFrame = m_server.frames();
        keyed.open(media(mp3 ? "noise.mp3" : "noise.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(keyed.position() >= 500, 3000);
        keyed.press(Qt::Key_Space);
        const double start = keyed.engine.segmentStart(), mark = keyed.engine.segmentEnd();
        const AudioFormat format{kRate, 2};
        const qint64 pass = TimeStretch::outputFrames(format.frameOf(qint64(mark)) - format.frameOf(qint64(start)), kSpeed);
        QTest::qWait(int(kPasses * (pass * 1000 / kRate + kPauseMs)) + 100);
        QTRY_COMPARE_WITH_TIMEOUT(keyed.engine.repeatState(), Engine::RepeatState::PlayingOn, 700);
        QTest::qWait(500);
        keyed.press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);

        // The heard sound cut at its runs of digital silence of 100 ms or
        // more: stretched noise never holds both channels at zero that long.
        const std::vector<qint16> heard = m_server.samples(firstFrame);
        const qint64 frames = qint64(heard.size()) / 2;
        struct Part {
            qint64 from, to; // frames heard, [from, to)
            bool silent;
        };
        std::vector<Part> parts;
        for (qint64 f = 0; f < frames;) {
            qint64 g = f;
            const bool silent = heard[2 * f] == 0 && heard[2 * f + 1] == 0;
            while (g < frames && (heard[2 * g] == 0 && heard[2 * g + 1] == 0) == silent)
                ++g;
            if (silent && g - f < kRate / 10 && !parts.empty())
                parts.back().to = g; // a short quiet moment inside the sound
            else if (!parts.empty() && parts.back().silent == silent)
                parts.back().to = g;
            else
                parts.push_back({f, g, silent});
            f = g;
        }
        // Sound (the play, then the first pass), then pause, pass, pause, pass, pause, and the play going on.
        size_t first = 0;
        while (first < parts.size() && parts[first].silent)
            ++first;
        QVERIFY2(parts.size() >= first + 7, qPrintable(QString("%1 parts heard").arg(parts.size())));
        auto samplesOf = [&](qint64 from, qint64 count) {
            return std::vector<qint16>(heard.begin() + 2 * from, heard.begin() + 2 * (from + count));
        };
        const std::vector<qint16> firstPass = samplesOf(parts[first].to - pass, pass);
        QStringList pauses;
        for (int n = 0; n < kPasses; ++n) {
            const Part& pause = parts[first + 1 + 2 * n];
            QVERIFY(pause.silent);
            const double pauseMs = (pause.to - pause.from) * 1000.0 / kRate;
            pauses << QString::number(pauseMs, 'f', 1);
            QVERIFY2(std::abs(pauseMs - kPauseMs) <= 20, qPrintable(QString("pause %1: %2 ms").arg(n + 1).arg(pauseMs)));
            const Part& next = parts[first + 2 + 2 * n];
            QVERIFY(!next.silent);
            if (n + 1 < kPasses) {
                QCOMPARE(next.to - next.from, pass);
                QVERIFY2(samplesOf(next.from, pass) == firstPass, qPrintable(QString("pass %1 differs from the first").arg(n + 2)));
            } else {
                QVERIFY2(next.to - next.from >= kRate / 5, "the recording does not go on after the last pause");
            }
        }
        qInfo("%s at %d %%: passes of %lld frames, pauses heard %s ms", QTest::currentDataTag(), kSpeed, pass,
              qPrintable(pauses.join(", ")));
    }

    // The keys that put a mark right keep to their limits, heard: the start
    // never before the recording's, the stretch never under 200 ms. On the
    // wave device's own loop and on the stream player.
    void markKeysKeepToTheirLimits_data()
    {
        QTest::addColumn<bool>("mp3");
        QTest::newRow("wav") << false;
        QTest::newRow("mp3") << true;
    }
    void markKeysKeepToTheirLimits()
    {
        QFETCH(bool, mp3);
        const std::vector<qint16>& source = mp3 ? m_mp3Noise : m_noise;
        KeyedWindow keyed;
        const qint64 firstFrame = m_server.frames();
        keyed.open(media(mp3 ? "noise.mp3" : "noise.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(keyed.position() >= 700, 3000);
        keyed.press(Qt::Key_Space);
        const double start = keyed.engine.segmentStart();
        // The start 300 ms earlier than the recording allows, the end far
        // before the start: both stop at their limits.
        for (int i = 0; i < 3; ++i)
            keyed.press(Qt::Key_Less, Qt::ShiftModifier);
        for (int i = 0; i < 12; ++i)
            keyed.press(Qt::Key_Comma);
        const double newStart = keyed.engine.segmentStart(), newEnd = keyed.engine.segmentEnd();
        QVERIFY2(newStart >= 0 && newStart <= start, qPrintable(QString("start %1 from %2").arg(newStart).arg(start)));
        QCOMPARE(newEnd - newStart, 200.0);
        QTest::qWait(4000);
        keyed.press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);

        const auto runs = HeardRuns::locate(m_server.samples(firstFrame), source, 2);
        const AudioFormat format{kRate, 2};
        const qint64 from = format.frameOf(qint64(newStart)), length = format.frameOf(qint64(newEnd)) - from;
        int whole = 0;
        for (const HeardRuns::Run& run : runs)
            if (run.sourceFrame == from && run.frames == length)
                ++whole;
        // 4 s of 200 ms passes, less the pass under way and the wave loop's
        // restarts (up to 600 ms after each pass).
        QVERIFY2(whole >= 3, qPrintable(describe(runs, 0)));
    }

    // A mark put right in the first pass: that pass ends where it would
    // have (and a pass the output held already), the passes after it play
    // the moved stretch bit for bit, and
    // space then goes on from the moved end. On the wave device with the
    // engine's own loop (no pause set), and on the stream player.
    void markPutRight_data()
    {
        QTest::addColumn<bool>("mp3");
        QTest::newRow("wav") << false;
        QTest::newRow("mp3") << true;
    }
    void markPutRight()
    {
        QFETCH(bool, mp3);
        const std::vector<qint16>& source = mp3 ? m_mp3Noise : m_noise;
        KeyedWindow keyed;
        const qint64 firstFrame = m_server.frames();
        keyed.open(media(mp3 ? "noise.mp3" : "noise.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(keyed.position() >= 600, 3000);
        keyed.press(Qt::Key_Space);
        const double start = keyed.engine.segmentStart(), mark = keyed.engine.segmentEnd();
        // The end 200 ms earlier and back 100, the start 300 ms later and back 100.
        keyed.press(Qt::Key_Comma);
        keyed.press(Qt::Key_Comma);
        keyed.press(Qt::Key_Period);
        for (int i = 0; i < 3; ++i)
            keyed.press(Qt::Key_Greater, Qt::ShiftModifier);
        keyed.press(Qt::Key_Less, Qt::ShiftModifier);
        QCOMPARE(keyed.engine.segmentStart(), std::max(0.0, start + 200));
        QCOMPARE(keyed.engine.segmentEnd(), mark - 100);
        const int passMs = int(mark - start);
        QTest::qWait(passMs + 2 * (passMs - 300) + 1300); // the wave loop restarts up to 600 ms after a pass
        keyed.press(Qt::Key_Space);
        QTest::qWait(400);
        keyed.press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);

        const auto runs = HeardRuns::locate(m_server.samples(firstFrame), source, 2);
        const AudioFormat format{kRate, 2};
        const qint64 oldStart = format.frameOf(qint64(start)), oldEnd = format.frameOf(qint64(mark));
        const qint64 newStart = format.frameOf(qint64(start + 200)), newEnd = format.frameOf(qint64(mark - 100));
        std::vector<HeardRuns::Run> sound;
        for (const HeardRuns::Run& run : runs)
            if (run.sourceFrame != HeardRuns::Silence)
                sound.push_back(run);
        // The play, the pass under way with the old marks, then only the moved stretch, then on from its end.
        size_t i = 0;
        while (i < sound.size() && !(sound[i].sourceFrame == oldStart && sound[i].frames == oldEnd - oldStart))
            ++i;
        QVERIFY2(i + 1 < sound.size(), qPrintable(describe(sound, 0)));
        // The passes already handed to the output when the keys were pressed keep the old marks.
        while (i + 1 < sound.size() && sound[i + 1].sourceFrame == oldStart && sound[i + 1].frames == oldEnd - oldStart)
            ++i;
        int moved = 0;
        for (++i; i < sound.size() && sound[i].sourceFrame == newStart; ++i, ++moved) {
            // The pass under way at the press of space is cut there.
            const bool cut = i + 1 < sound.size() && sound[i + 1].sourceFrame != newStart;
            QVERIFY2(cut ? sound[i].frames <= newEnd - newStart : sound[i].frames == newEnd - newStart,
                     qPrintable(describe(sound, i)));
        }
        QVERIFY2(moved >= 2, qPrintable(describe(sound, 0)));
        QVERIFY2(i < sound.size() && sound[i].sourceFrame == newEnd && sound[i].frames >= kRate / 5,
                 qPrintable(describe(sound, i)));
    }

    // Marks in pauses cost the press nothing that can be heard: space to the
    // first looped sample heard, presses with the option on and off in turn
    // on the same recording (white noise: no pause, so no mark moves, and
    // every press looks for one), the medians within 5 ms of each other.
    void marksInPausesDoNotDelayTheLoop()
    {
        KeyedWindow keyed;
        const qint64 firstFrame = m_server.frames();
        keyed.open(media("noise.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(keyed.position() >= 300, 3000);
        struct Press {
            bool on;
            SoundServer::Clock::time_point pressed;
            qint64 startFrame;
        };
        std::vector<Press> presses;
        for (int i = 0; i < 14; ++i) {
            keyed.engine.SetMarksInPauses(i % 2 == 0);
            QTest::qWait(150);
            keyed.press(Qt::Key_Space);
            presses.push_back({i % 2 == 0, keyed.pressed, AudioFormat{kRate, 2}.frameOf(qint64(keyed.engine.segmentStart()))});
            QCOMPARE(keyed.engine.repeatState(), Engine::RepeatState::Repeating);
            QTest::qWait(200);
            keyed.press(Qt::Key_Space); // on from the mark; the next stretch starts there
        }
        QTest::qWait(200);
        keyed.press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);
        const auto runs = HeardRuns::locate(m_server.samples(firstFrame), m_noise, 2);
        std::vector<double> delays[2];
        for (const Press& p : presses) {
            for (const HeardRuns::Run& run : runs) {
                const auto heard = m_server.timeHeard(firstFrame + run.at);
                if (run.sourceFrame == p.startFrame && heard > p.pressed) {
                    delays[p.on].push_back(std::chrono::duration<double, std::milli>(heard - p.pressed).count());
                    break;
                }
            }
        }
        QCOMPARE(delays[0].size(), size_t(7));
        QCOMPARE(delays[1].size(), size_t(7));
        for (auto& d : delays)
            std::sort(d.begin(), d.end());
        const double off = delays[0][3], on = delays[1][3];
        qInfo("space to the first looped sample heard, median of 7: %.1f ms with marks in pauses, %.1f ms without", on, off);
        QVERIFY2(on - off <= 5 + SoundServer::timingSlackMs(), qPrintable(QString("%1 against %2 ms").arg(on).arg(off)));
    }
};

QTEST_MAIN(TestShadowingEndToEnd)
#include "tst_shadowing_end_to_end.moc"
