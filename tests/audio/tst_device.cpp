#include "DeviceOutput.h"
#include "Fixtures.h"
#include "HeardRuns.h"
#include "SoundServer.h"
#include "StreamPlayer.h"
#include "WaveDevice.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The real sound device against a private sound server. The pipe sink
// records what a listener hears, bit for bit and from each stream's first
// sample; white noise makes every heard stretch name its place.
class TestDevice : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;
    static constexpr AudioFormat kFormat{kRate, 2};
    SoundServer m_server;
    QTemporaryDir m_dir;
    std::vector<qint16> m_noise;
    QString noise() const { return m_dir.filePath("noise.wav"); }

    std::vector<HeardRuns::Run> heardSince(qint64 frame) const
    {
        std::vector<HeardRuns::Run> sound;
        for (const HeardRuns::Run& run : HeardRuns::locate(m_server.samples(frame), m_noise, 2))
            if (run.sourceFrame != HeardRuns::Silence)
                sound.push_back(run);
        return sound;
    }
    static qint64 ms(qint64 frames) { return frames * 1000 / kRate; }

    // The sink inputs the server has: one a stream.
    static QStringList sinkInputs()
    {
        QProcess pactl;
        pactl.start("pactl", {"list", "short", "sink-inputs"});
        pactl.waitForFinished(5000);
        QStringList ids;
        for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            ids << line.section('\t', 0, 0);
        return ids;
    }

private slots:
    void initTestCase()
    {
        if (!SoundServer::installed())
            QSKIP("the sound server is not installed");
        QVERIFY(m_dir.isValid());
        m_noise = Fixtures::whiteNoise(kRate * 3, 2, 5);
        QVERIFY(Fixtures::writeWav(noise(), kRate, 2, m_noise));
    }

    void init()
    {
        QString error;
        QVERIFY2(m_server.start(SoundServer::Sink::Pipe, kRate, 2, &error), qPrintable(error));
    }

    void cleanup() { m_server.stop(); }

    // A stretch reaches the listener whole from its first sample, stops at
    // its end, and a restart of it (the repeat loop) keeps the one stream.
    void stretchIsHeardWholeOnOneStream()
    {
        WaveDevice device(std::make_unique<DeviceOutput>());
        QSignalSpy unavailable(&device, &WaveDevice::soundUnavailable);
        const qint64 from = m_server.frames();
        QStringList streams;
        for (int pass = 0; pass < 3; ++pass) {
            device.close();
            device.setFileName(noise());
            device.open();
            device.setFrom(500);
            device.setTo(1500);
            device.play();
            QTRY_COMPARE_WITH_TIMEOUT(device.Position(), qint64(1500), 3000);
            streams << sinkInputs();
        }
        QTest::qWait(100);
        QCOMPARE(unavailable.count(), 0);
        const auto heard = heardSince(from);
        QCOMPARE(heard.size(), size_t(3));
        for (const HeardRuns::Run& run : heard) {
            QCOMPARE(run.sourceFrame, kFormat.frameOf(500));
            QCOMPARE(run.frames, kFormat.frameOf(1500) - kFormat.frameOf(500));
        }
        QCOMPARE(streams.size(), 3);
        QVERIFY(streams[0] == streams[1] && streams[1] == streams[2]);
    }

    // A seek: the old place stops, the target follows from its first sample,
    // and the position read at the seek is what the listener heard then.
    void seekIsHeardWhereThePositionSaid()
    {
        StreamPlayer player(std::make_unique<DeviceOutput>());
        const qint64 from = m_server.frames();
        player.setSource(noise());
        player.play();
        QTRY_VERIFY(player.position() > 400);
        const qint64 heardFrame = m_server.frameHeardNow();
        const qint64 at = player.position();
        player.seek(1500);
        QTRY_COMPARE_WITH_TIMEOUT(player.position(), qint64(0), 3000); // played to the end
        const auto heard = heardSince(from);
        QCOMPARE(heard.size(), size_t(2));
        QCOMPARE(heard[0].sourceFrame, qint64(0));
        QCOMPARE(heard[1].sourceFrame, kFormat.frameOf(1500));
        QCOMPARE(heard[1].sourceFrame + heard[1].frames, qint64(m_noise.size() / 2));
        const qint64 heardAtSeek = HeardRuns::sourceFrameAt(heard, heardFrame - from);
        qInfo("position at the seek %lld ms, heard then %lld ms", at, ms(heardAtSeek));
        QVERIFY(qAbs(at - ms(heardAtSeek)) <= 10 + SoundServer::timingSlackMs());
    }

    // Right after a seek the server still answers with figures from before
    // its flush: the position must never read before the target (a 0 there
    // would end the clip for the engine) nor run ahead of the clock.
    void positionRightAfterSeeks()
    {
        StreamPlayer player(std::make_unique<DeviceOutput>());
        player.setSource(noise());
        player.play();
        QTRY_VERIFY(player.position() > 200);
        for (int seek = 0; seek < 40; ++seek) {
            const qint64 target = seek % 2 ? 2000 : 600;
            player.seek(target);
            QElapsedTimer since;
            since.start();
            while (since.elapsed() < 15 + seek % 5 * 10) {
                const qint64 at = player.position();
                QVERIFY2(at >= target && at <= target + since.elapsed() + 5 + SoundServer::timingSlackMs(),
                         qPrintable(QString("%1 ms, %2 ms after a seek to %3").arg(at).arg(since.elapsed()).arg(target)));
                QTest::qWait(1);
            }
        }
    }

    // A pause corks the stream: nothing is lost or heard twice, and the
    // position while paused is where the sound goes on.
    void pauseGoesOnWhereItStopped()
    {
        StreamPlayer player(std::make_unique<DeviceOutput>());
        const qint64 from = m_server.frames();
        player.setSource(noise());
        player.play();
        QTRY_VERIFY(player.position() > 700);
        player.pause();
        QTest::qWait(300);
        const qint64 paused = player.position();
        const qint64 resumedAt = m_server.frames();
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.position(), qint64(0), 4000);
        // The whole file once, in order: PipeWire's sink leaves out the
        // silence of the pause, so there the two parts join into one run.
        const auto heard = heardSince(from);
        QVERIFY(heard.size() == 1 || heard.size() == 2);
        QCOMPARE(heard[0].sourceFrame, qint64(0));
        if (heard.size() == 2)
            QCOMPARE(heard[1].sourceFrame, heard[0].frames); // on from the very next frame
        QCOMPARE(heard.back().sourceFrame + heard.back().frames, qint64(m_noise.size() / 2));
        // The last sound before the pause ended was heard just before the paused position.
        const auto before = HeardRuns::locate(m_server.samples(from, resumedAt - from), m_noise, 2);
        qint64 lastHeard = -1;
        for (const HeardRuns::Run& run : before)
            if (run.sourceFrame >= 0)
                lastHeard = run.sourceFrame + run.frames;
        QVERIFY(qAbs(paused - ms(lastHeard)) <= 1);
    }

    // Slower or faster, the sound after a pause is heard without a break.
    // The stretch gives its first few ms at once: a server that started to
    // play on those alone (one resume in ten on PulseAudio) left the next
    // 20 ms silent, before the rest that had come a moment later.
    void resumeAtAnotherSpeedHasNoBreak()
    {
        StreamPlayer player(std::make_unique<DeviceOutput>());
        player.setSpeed(75);
        const qint64 from = m_server.frames();
        player.setSource(noise());
        player.play();
        QTest::qWait(150);
        for (int resume = 0; resume < 20; ++resume) {
            player.pause();
            QTest::qWait(50);
            player.play();
            QTest::qWait(100 + resume % 5);
        }
        player.stop();
        QTest::qWait(50);
        // Stretched white noise is never silent for long: every silence is a
        // pause, and the sound between two of them lasts as long as it played.
        const auto samples = m_server.samples(from);
        auto silent = [&](qint64 f) { return samples[size_t(2 * f)] == 0 && samples[size_t(2 * f + 1)] == 0; };
        const qint64 frames = qint64(samples.size()) / 2;
        qint64 f = 0;
        while (f < frames && silent(f))
            ++f;
        int sounds = 0;
        while (f < frames) {
            const qint64 start = f;
            for (qint64 quiet = 0; f < frames && quiet < 8; ++f)
                quiet = silent(f) ? quiet + 1 : 0;
            const qint64 end = f < frames ? f - 8 : frames;
            while (f < frames && silent(f))
                ++f;
            if (f < frames)
                QVERIFY2(end - start >= kRate / 25, qPrintable(QStringLiteral("%1 ms of sound, then silence at frame %2")
                                                                  .arg(ms(end - start))
                                                                  .arg(end)));
            ++sounds;
        }
        QVERIFY(sounds >= 1);
    }

    // The server going away while playing: said once, and playing goes on silently.
    void serverGoneWhilePlaying()
    {
        StreamPlayer player(std::make_unique<DeviceOutput>());
        QSignalSpy unavailable(&player, &StreamPlayer::soundUnavailable);
        player.setSource(noise());
        player.play();
        QTRY_VERIFY(player.position() > 300);
        QVERIFY(m_server.kill());
        QTRY_COMPARE_WITH_TIMEOUT(unavailable.count(), 1, 3000);
        const qint64 after = player.position();
        QTRY_VERIFY(player.position() > after + 200 || player.position() == 0);
        QTRY_COMPARE_WITH_TIMEOUT(player.position(), qint64(0), 4000); // played on to the end
        QCOMPARE(unavailable.count(), 1);
    }

    // A null sink with nothing else playing works in blocks of up to 2 s:
    // the wave loop closing, reopening and playing a stretch many times in
    // a row there must neither crash nor lose its place.
    void manyPassesOnAnIdleNullSink()
    {
        m_server.stop();
        QString error;
        QVERIFY2(m_server.start(SoundServer::Sink::Null, kRate, 2, &error), qPrintable(error));
        WaveDevice device(std::make_unique<DeviceOutput>());
        QSignalSpy unavailable(&device, &WaveDevice::soundUnavailable);
        for (int pass = 0; pass < 40; ++pass) {
            device.close();
            device.setFileName(noise());
            device.open();
            device.setFrom(1000);
            device.setTo(1000 + 20 + pass % 7 * 15);
            device.play();
            // Every few passes wait for the end of the stretch; otherwise cut it short.
            if (pass % 4 == 0)
                QTRY_COMPARE_WITH_TIMEOUT(device.Position(), qint64(1000 + 20 + pass % 7 * 15), 5000);
            else
                QTest::qWait(pass % 3 * 7);
        }
        device.close();
        QCOMPARE(unavailable.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
