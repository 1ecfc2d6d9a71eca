#include "CaptureOutput.h"
#include "Decoder.h"
#include "DeviceOutput.h"
#include "Fixtures.h"
#include "StreamPlayer.h"
#include "WaveDevice.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Playing through the two faces the engine drives, checked in the captured sound.
class TestPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static std::unique_ptr<CaptureOutput> capture(CaptureOutput::Pace pace, std::shared_ptr<CaptureRecording>* rec)
    {
        *rec = std::make_shared<CaptureRecording>();
        return std::make_unique<CaptureOutput>(pace, *rec);
    }

    static void openWave(WaveDevice& device, const QString& file)
    {
        device.close();
        device.setFileName(file);
        device.open();
    }

    // Where the counting breaks: the index of the first frame that does not follow its predecessor.
    static qint64 firstJump(const std::vector<qint16>& s, qint64 from = 1)
    {
        for (qint64 i = from; i < qint64(s.size()) / 2; ++i)
            if (Fixtures::countOf(s, i) != int(quint16(Fixtures::countOf(s, i - 1) + 1)))
                return i;
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Fixtures::writeWav(path("count2s.wav"), 44100, 2, Fixtures::counting(88200)));
        QVERIFY(Fixtures::writeWav(path("count1s.wav"), 44100, 2, Fixtures::counting(44100)));
        // Its last 40 frames lie inside its last whole millisecond.
        QVERIFY(Fixtures::writeWav(path("count1s40.wav"), 44100, 2, Fixtures::counting(44140)));
        QVERIFY(Fixtures::writeWav(path("count250ms.wav"), 44100, 2, Fixtures::counting(11025)));
        QVERIFY(Fixtures::writeWav(path("tones.wav"), 44100, 1, Fixtures::toneBursts(44100, 3 * 44100)));
        QVERIFY(Fixtures::encode(path("tones.wav"), path("tones.mp3"), {"-b:a", "128k"}));
    }

    // The device plays exactly From..To, stops there and reports Position = To;
    // played to the end of the file it reports Position = Length.
    void rangePlayIsExact_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("stretch") << 500 << 1500;
        QTest::newRow("from 1 ms") << 1 << 1000;
        QTest::newRow("odd ms") << 333 << 1777;
        QTest::newRow("zero length") << 700 << 700;
        QTest::newRow("to the end") << 1999 << -1;
        QTest::newRow("whole file") << 0 << -1;
    }
    void rangePlayIsExact()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::AsFastAsFed, &rec));
        openWave(device, path("count2s.wav"));
        QCOMPARE(device.Length(), qint64(2000));
        device.setFrom(from);
        if (to >= 0)
            device.setTo(to);
        device.play();
        const qint64 end = to >= 0 ? to : device.Length();
        QTRY_COMPARE(device.Position(), end);
        QTest::qWait(20); // nothing more may come
        const AudioFormat format{44100, 2};
        const qint64 first = format.frameOf(from);
        const qint64 count = (to >= 0 ? format.frameOf(to) : 88200) - first;
        QCOMPARE(rec->frames(), count);
        QVERIFY(Fixtures::countsUp(rec->samples(), 0, count, first));
        QCOMPARE(device.Position(), end);
    }

    // Loop passes on an mp3: each pass is the same stretch, bit for bit what
    // a straight decode gives there.
    void repeatedStretchOfMp3IsIdentical()
    {
        QString error;
        auto straight = Decoder::openFile(path("tones.mp3"), &error);
        QVERIFY(straight);
        std::vector<qint16> whole(3 * 44100);
        QCOMPARE(straight->read(whole.data(), 3 * 44100), qint64(3 * 44100));

        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::AsFastAsFed, &rec));
        openWave(device, path("tones.mp3"));
        const AudioFormat format{44100, 1};
        const qint64 first = format.frameOf(1001);
        const qint64 last = format.frameOf(2500);
        for (int pass = 0; pass < 3; ++pass) {
            rec->clear();
            device.close();
            device.setFileName(path("tones.mp3"));
            device.open();
            device.setFrom(1001);
            device.setTo(2500);
            device.play();
            QTRY_COMPARE(device.Position(), qint64(2500));
            const auto got = rec->samples();
            QCOMPARE(qint64(got.size()), last - first);
            QVERIFY(std::equal(got.begin(), got.end(), whole.begin() + first));
        }
    }

    // Reopening the same file is quick, but a file changed on disk is read afresh.
    void reopenSeesAChangedFile()
    {
        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::AsFastAsFed, &rec));
        const QString file = path("changing.wav");
        QVERIFY(Fixtures::writeWav(file, 44100, 2, Fixtures::counting(44100)));
        openWave(device, file);
        QCOMPARE(device.Length(), qint64(1000));
        QVERIFY(Fixtures::writeWav(file, 44100, 2, Fixtures::counting(88200)));
        openWave(device, file);
        QCOMPARE(device.Length(), qint64(2000));
        device.setFrom(1500);
        device.play();
        QTRY_COMPARE(device.Position(), qint64(2000));
        QVERIFY(Fixtures::countsUp(rec->samples(), 0, 88200 - 66150, 66150));
    }

    // A cued file follows the one played to its end in the same output,
    // without a gap; the end is still reported (Position = Length), and
    // opening and playing the cued file from the cued place takes it up as
    // it sounds instead of starting it again.
    void cuedFileFollowsWithoutAGap()
    {
        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::RealTime, &rec));
        QSignalSpy status(&device, &WaveDevice::StatusUpdate);
        openWave(device, path("count1s.wav"));
        device.cue(path("count2s.wav"), 1);
        device.setFrom(1);
        device.play();
        QTRY_COMPARE_WITH_TIMEOUT(device.Position(), qint64(1000), 3000);
        QCOMPARE(device.Length(), qint64(1000));
        QVERIFY(status.count() > 0);
        QTest::qWait(100);
        openWave(device, path("count2s.wav")); // what the engine does next
        device.setFrom(1);
        device.play();
        QCOMPARE(device.Length(), qint64(2000));
        QVERIFY(device.Position() >= 80); // sounding since the end of the one before
        QTRY_VERIFY(device.Position() > 300);
        device.close();
        const auto heard = rec->samples();
        const qint64 jump = firstJump(heard);
        QCOMPARE(jump, qint64(44100 - 45));
        QCOMPARE(Fixtures::countOf(heard, jump), 45);
        QCOMPARE(firstJump(heard, jump + 1), qint64(-1)); // not started again
    }

    // A short file taken up from a cue was read to its end before it was
    // taken up; the cue after it comes from a busy engine, a while after
    // the end of the one before was said, and still follows without a gap.
    void lateCueAfterAShortFileStillFollows()
    {
        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::RealTime, &rec));
        openWave(device, path("count1s.wav"));
        device.cue(path("count250ms.wav"), 1);
        device.setFrom(1);
        device.play();
        QTRY_COMPARE_WITH_TIMEOUT(device.Position(), qint64(1000), 3000);
        QTest::qWait(60); // the engine is slow to take up the next entry
        openWave(device, path("count250ms.wav"));
        device.cue(path("count1s.wav"), 1);
        device.setFrom(1);
        device.play();
        QTRY_COMPARE_WITH_TIMEOUT(device.Position(), qint64(250), 2000);
        QTest::qWait(100);
        openWave(device, path("count1s.wav"));
        device.setFrom(1);
        device.play();
        QVERIFY(device.Position() >= 80); // sounding since the end of the one before
        device.close();
    }

    // The engine takes Position = Length for the end of a recording. The
    // device reads it only once the last frame is heard, though the
    // recording's last frames lie inside its last whole millisecond: an
    // engine that acts at that moment neither cuts the end nor starts the
    // cued file a second time.
    void lengthIsReadOnlyAtTheEnd_data()
    {
        QTest::addColumn<bool>("cued");
        QTest::newRow("alone") << false;
        QTest::newRow("a file cued after it") << true;
    }
    void lengthIsReadOnlyAtTheEnd()
    {
        QFETCH(bool, cued);
        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::RealTime, &rec));
        openWave(device, path("count1s40.wav"));
        QCOMPARE(device.Length(), qint64(1000));
        if (cued)
            device.cue(path("count2s.wav"), 1);
        device.setFrom(1);
        device.play();
        const qint64 played = 44140 - 45; // from 1 ms, frame 45
        QElapsedTimer clock;
        clock.start();
        while (device.Position() != device.Length() && clock.elapsed() < 3000)
            QCoreApplication::processEvents(); // as often as a busy engine could look
        QCOMPARE(device.Position(), device.Length());
        QVERIFY2(rec->framesHeardNow() >= played, qPrintable(QString::number(rec->framesHeardNow())));
        if (!cued)
            return;
        openWave(device, path("count2s.wav")); // what the engine does next
        device.setFrom(1);
        device.play();
        QTRY_VERIFY(device.Position() > 200);
        device.close();
        const auto heard = rec->samples();
        QCOMPARE(firstJump(heard), played);
        QCOMPARE(firstJump(heard, played + 1), qint64(-1)); // not started again
    }

    // A pause in the last of a recording whose successor is on its way: the
    // rest of it, then the successor, and the end said once.
    void pauseBeforeTheCuedSourceFollows()
    {
        std::shared_ptr<CaptureRecording> rec;
        StreamPlayer player(capture(CaptureOutput::RealTime, &rec));
        QSignalSpy ended(&player, &StreamPlayer::ended);
        player.setSource(path("count1s.wav"));
        player.cue(path("count2s.wav"));
        player.play();
        QTRY_VERIFY(player.position() > 950);
        player.pause();
        QTest::qWait(50);
        QCOMPARE(ended.count(), 0);
        player.play();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(player.position(), qint64(0));
        QTest::qWait(100);
        player.setSource(path("count2s.wav"));
        player.play();
        QCOMPARE(player.length(), qint64(2000));
        QVERIFY(player.position() >= 80); // sounding since the end of the one before
        QTRY_VERIFY(player.position() > 200);
        player.stop();
        const auto heard = rec->samples();
        const qint64 jump = firstJump(heard);
        QCOMPARE(jump, qint64(44100));
        QVERIFY(Fixtures::countsUp(heard, 0, jump, 0));
        QCOMPARE(firstJump(heard, jump + 1), qint64(-1));
        QCOMPARE(ended.count(), 1);
    }

    void statusTicksOnlyWhileOpen()
    {
        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::RealTime, &rec));
        QSignalSpy ticks(&device, &WaveDevice::StatusUpdate);
        QCOMPARE(device.Position(), qint64(-1));
        openWave(device, path("count1s.wav"));
        QTRY_VERIFY(ticks.count() >= 2);
        device.close();
        // A closed device reports a position no mark can equal.
        QCOMPARE(device.Position(), qint64(-1));
        const int seen = ticks.count();
        QTest::qWait(3 * WaveDevice::kStatusIntervalMs);
        QCOMPARE(ticks.count(), seen);
    }

    void failedOpenIsReported()
    {
        std::shared_ptr<CaptureRecording> rec;
        WaveDevice device(capture(CaptureOutput::AsFastAsFed, &rec));
        QSignalSpy failed(&device, &WaveDevice::openFailed);
        openWave(device, path("nothing.wav"));
        QCOMPARE(failed.count(), 1);
        QVERIFY(!device.errorText().isEmpty());
        QVERIFY(!device.isOpen());
        device.play();
        QCOMPARE(device.Position(), qint64(-1));

        StreamPlayer player(capture(CaptureOutput::AsFastAsFed, &rec));
        QSignalSpy streamFailed(&player, &StreamPlayer::openFailed);
        player.setSource(path("nothing.mp3"));
        player.play();
        QCOMPARE(streamFailed.count(), 1);
        QCOMPARE(player.position(), qint64(0));
    }

    // Pause and resume in real time: every frame is heard once, in order.
    void pauseAndResumeLoseAndRepeatNothing()
    {
        std::shared_ptr<CaptureRecording> rec;
        StreamPlayer player(capture(CaptureOutput::RealTime, &rec));
        player.setSource(path("count1s.wav"));
        player.play();
        QTRY_VERIFY(player.position() > 200);
        player.pause();
        QTest::qWait(30); // the audio thread stops the output a moment later
        const qint64 pausedAt = player.position();
        QTest::qWait(150);
        QCOMPARE(player.position(), pausedAt);
        player.play();
        QTRY_VERIFY(player.position() > pausedAt + 50);
        QTRY_COMPARE(player.position(), qint64(0)); // played to the end
        QCOMPARE(rec->frames(), qint64(44100));
        QVERIFY(Fixtures::countsUp(rec->samples(), 0, 44100, 0));
    }

    // A repeated stretch: from the command on, passes of it follow each
    // other straight on, each from its first frame to the one before the
    // mark, bit for bit a straight decode; a stretch of a few milliseconds
    // as well as a long one.
    void repeatedStretchFollowsOnWithoutAGap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("wav") << "count2s.wav" << 300 << 700;
        QTest::newRow("wav, 3 ms") << "count2s.wav" << 500 << 503;
        QTest::newRow("mp3") << "tones.mp3" << 1001 << 1400;
    }
    void repeatedStretchFollowsOnWithoutAGap()
    {
        QFETCH(QString, file);
        QFETCH(int, from);
        QFETCH(int, to);
        QString error;
        auto straight = Decoder::openFile(path(file), &error);
        QVERIFY(straight);
        const AudioFormat format = straight->format();
        const int channels = format.channels;
        std::vector<qint16> whole(size_t(format.sampleRate * 3 * channels));
        whole.resize(size_t(straight->read(whole.data(), format.sampleRate * 3) * channels));

        std::shared_ptr<CaptureRecording> rec;
        StreamPlayer player(capture(CaptureOutput::RealTime, &rec));
        QSignalSpy ended(&player, &StreamPlayer::ended);
        player.setSource(path(file));
        player.play();
        QTRY_VERIFY(player.position() > 100);
        const qint64 before = rec->framesHeardNow();
        player.repeat(from, to);
        QTest::qWait(3 * (to - from) + 250);
        player.stop();
        QCOMPARE(ended.count(), 0);

        // What was heard before the command, then passes from `from` only.
        const auto heard = rec->samples();
        const qint64 first = format.frameOf(from), pass = format.frameOf(to) - first;
        qint64 at = before;
        while (at < qint64(heard.size()) / channels
               && !std::equal(whole.begin() + first * channels, whole.begin() + (first + 1) * channels,
                              heard.begin() + at * channels))
            ++at;
        QVERIFY(at < before + format.sampleRate / 5); // the command took hold at once
        QVERIFY(std::equal(heard.begin(), heard.begin() + at * channels, whole.begin()));
        int passes = 0;
        for (; at + pass <= qint64(heard.size()) / channels; at += pass, ++passes)
            QVERIFY2(std::equal(heard.begin() + at * channels, heard.begin() + (at + pass) * channels,
                                whole.begin() + first * channels),
                     qPrintable(QString("pass %1").arg(passes)));
        QVERIFY(passes >= 3);
        const qint64 rest = qint64(heard.size()) / channels - at; // the pass under way at the stop
        QVERIFY(std::equal(heard.begin() + at * channels, heard.end(), whole.begin() + first * channels));
        QVERIFY(rest < pass);
    }

    // A pause between passes and a number of passes, on both players: each
    // pass bit for bit the stretch, then exactly the pause in silence, the
    // next pass straight after it; after the last pass (and its pause) the
    // recording goes on from the stretch's end without a frame missing.
    void passesWithPausesBetween_data()
    {
        QTest::addColumn<bool>("wave");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("passes");
        for (const bool wave : {false, true})
            for (const char* file : {"count2s.wav", "tones.mp3"}) {
                if (wave && QString(file).endsWith("mp3"))
                    continue; // the wave device plays wav files
                const QString name = QString(wave ? "wave device, " : "stream, ") + file;
                QTest::newRow(qPrintable(name + ", pause 0.3 s")) << wave << file << 300 << 0;
                QTest::newRow(qPrintable(name + ", 3 passes")) << wave << file << 0 << 3;
                QTest::newRow(qPrintable(name + ", pause 0.3 s, 2 passes")) << wave << file << 300 << 2;
            }
    }
    void passesWithPausesBetween()
    {
        QFETCH(bool, wave);
        QFETCH(QString, file);
        QFETCH(int, pauseMs);
        QFETCH(int, passes);
        const int from = 301, to = 551;
        QString error;
        auto straight = Decoder::openFile(path(file), &error);
        QVERIFY(straight);
        const AudioFormat format = straight->format();
        const int channels = format.channels;
        std::vector<qint16> whole(size_t(format.sampleRate * 3 * channels));
        whole.resize(size_t(straight->read(whole.data(), format.sampleRate * 3) * channels));

        std::shared_ptr<CaptureRecording> rec;
        auto output = capture(CaptureOutput::RealTime, &rec);
        std::unique_ptr<WaveDevice> device;
        std::unique_ptr<StreamPlayer> stream;
        const int shown = passes > 0 ? passes : 3;
        const int loopMs = shown * (to - from + pauseMs);
        if (wave) {
            device = std::make_unique<WaveDevice>(std::move(output));
            device->setRepeatPlan(pauseMs, passes);
            openWave(*device, path(file));
            device->setFrom(from);
            device->setTo(to);
            device->repeatStretch(from, 0);
            QVERIFY(device->isRepeating());
            QTest::qWait(loopMs + 300);
            QCOMPARE(device->isRepeating(), passes == 0);
            QCOMPARE(device->passesHeard() >= shown, true);
            if (passes > 0)
                QVERIFY2(device->Position() >= to + 150, qPrintable(QString::number(device->Position())));
            device->close();
        } else {
            stream = std::make_unique<StreamPlayer>(std::move(output));
            stream->setRepeatPlan(pauseMs, passes);
            stream->setSource(path(file));
            stream->play();
            QTRY_VERIFY(stream->position() > 100);
            stream->repeat(from, to);
            QVERIFY(stream->isRepeating());
            QTest::qWait(loopMs + 300);
            QCOMPARE(stream->isRepeating(), passes == 0);
            // Played on past the mark: the position follows the sound again.
            if (passes > 0)
                QVERIFY2(stream->position() >= to + 150, qPrintable(QString::number(stream->position())));
            stream->stop();
        }

        const auto heard = rec->samples();
        const qint64 frames = qint64(heard.size()) / channels;
        const qint64 first = format.frameOf(from), pass = format.frameOf(to) - first;
        const qint64 rest = qint64(pauseMs) * format.sampleRate / 1000;
        auto sameAs = [&](qint64 at, qint64 source, qint64 n) {
            return at + n <= frames
                   && std::equal(heard.begin() + at * channels, heard.begin() + (at + n) * channels,
                                 whole.begin() + source * channels);
        };
        qint64 at = 0;
        while (at < frames && !sameAs(at, first, 1))
            ++at;
        QVERIFY(at < format.sampleRate / 2);
        for (int n = 0; n < shown; ++n) {
            QVERIFY2(sameAs(at, first, pass), qPrintable(QString("pass %1").arg(n + 1)));
            at += pass;
            QVERIFY2(at + rest <= frames && std::all_of(heard.begin() + at * channels,
                                                        heard.begin() + (at + rest) * channels,
                                                        [](qint16 v) { return v == 0; }),
                     qPrintable(QString("pause after pass %1").arg(n + 1)));
            at += rest;
            // The silence is exactly as long as the pause: the next frame is sound.
            if (pauseMs > 0 && n + 1 < shown)
                QVERIFY(sameAs(at, first, 1));
        }
        if (passes > 0) {
            // Played on from the stretch's end, 200 ms of it at least.
            QVERIFY2(sameAs(at, first + pass, format.sampleRate / 5), qPrintable(QString("at %1 of %2").arg(at).arg(frames)));
        }
    }

    // Slower, each pass is the stretch slowed, all of them alike bit for
    // bit, and each pause is exactly as long as set: the pause is not
    // stretched with the sound.
    void passesWithPausesWhenSlower()
    {
        QVERIFY(Fixtures::writeWav(path("noise.wav"), 44100, 2, Fixtures::whiteNoise(44100 * 3, 2, 5)));
        std::shared_ptr<CaptureRecording> rec;
        StreamPlayer player(capture(CaptureOutput::RealTime, &rec));
        player.setSpeed(80);
        player.setRepeatPlan(300, 3);
        player.setSource(path("noise.wav"));
        player.play();
        QTRY_VERIFY(player.position() > 100);
        player.repeat(300, 550);
        QTest::qWait(3 * (int(250 / 0.8) + 300) + 400);
        QVERIFY(!player.isRepeating());
        player.stop();
        const auto heard = rec->samples();
        const qint64 frames = qint64(heard.size()) / 2;
        auto silent = [&](qint64 f) { return heard[size_t(2 * f)] == 0 && heard[size_t(2 * f + 1)] == 0; };
        // The runs of silence longer than a few frames: the pauses.
        std::vector<std::pair<qint64, qint64>> pauses;
        for (qint64 f = 0; f < frames;) {
            qint64 end = f;
            while (end < frames && silent(end))
                ++end;
            if (end - f > 100)
                pauses.push_back({f, end});
            f = std::max(end, f + 1);
        }
        QCOMPARE(pauses.size(), size_t(3));
        for (const auto& [from, to] : pauses)
            QCOMPARE(to - from, qint64(44100 * 3 / 10));
        // Between the pauses the passes: of the same length, bit for bit alike.
        const qint64 pass = pauses[1].first - pauses[0].second;
        QCOMPARE(pauses[2].first - pauses[1].second, pass);
        QVERIFY(std::abs(pass - qint64(std::llround(44100 * 0.25 / 0.8))) <= 2);
        QVERIFY(std::equal(heard.begin() + 2 * pauses[0].second, heard.begin() + 2 * (pauses[0].second + pass),
                           heard.begin() + 2 * pauses[1].second));
        QVERIFY(std::equal(heard.begin() + 2 * pauses[0].first - 2 * pass, heard.begin() + 2 * pauses[0].first,
                           heard.begin() + 2 * pauses[1].second));
        // And after the last pause the recording goes on.
        QVERIFY(frames - pauses[2].second > 44100 / 10);
    }

    // A stretch that reaches past the end of the recording ends there, as a
    // play does, and the end is said once the last frame has been heard.
    void repeatedStretchPastTheEndEnds()
    {
        std::shared_ptr<CaptureRecording> rec;
        StreamPlayer player(capture(CaptureOutput::RealTime, &rec));
        QSignalSpy ended(&player, &StreamPlayer::ended);
        player.setSource(path("count1s.wav"));
        player.play();
        QTRY_VERIFY(player.position() > 100);
        player.repeat(800, 5000);
        connect(&player, &StreamPlayer::ended, this, [&] { QCOMPARE(rec->framesHeardNow(), rec->frames()); });
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(player.position(), qint64(0));
        const auto heard = rec->samples();
        const qint64 jump = firstJump(heard);
        QCOMPARE(Fixtures::countOf(heard, jump), 35280);
        QCOMPARE(qint64(heard.size()) / 2 - jump, qint64(44100 - 35280));
    }

    // A seek while playing goes on playing from the target; the listener
    // hears nothing of the old place after the jump.
    void seekWhilePlayingContinuesFromTarget()
    {
        std::shared_ptr<CaptureRecording> rec;
        StreamPlayer player(capture(CaptureOutput::RealTime, &rec));
        player.setSource(path("count2s.wav"));
        player.play();
        QTRY_VERIFY(player.position() > 150);
        player.seek(1500);
        QVERIFY(player.position() >= 1500);
        QTRY_COMPARE(player.position(), qint64(0));
        const auto heard = rec->samples();
        const qint64 jump = firstJump(heard);
        QVERIFY(jump > 0);
        QVERIFY(Fixtures::countsUp(heard, 0, jump, 0));
        QCOMPARE(qint64(heard.size()) / 2 - jump, qint64(88200 - 66150));
        QVERIFY(Fixtures::countsUp(heard, jump, 88200 - 66150, 66150));
    }

    void streamSeekEdges()
    {
        std::shared_ptr<CaptureRecording> rec;
        StreamPlayer player(capture(CaptureOutput::RealTime, &rec));
        player.setSource(path("count2s.wav"));
        QCOMPARE(player.position(), qint64(0));
        player.play();
        QCOMPARE(player.length(), qint64(2000));
        QTRY_VERIFY(player.position() > 300);
        player.seek(-500); // taken as 0
        QVERIFY(player.position() < 100);
        player.pause();
        player.seek(1200); // stays paused, at the target
        QTest::qWait(50);
        QCOMPARE(player.position(), qint64(1200));
        player.play();
        QTRY_VERIFY(player.position() > 1250);
        player.seek(5000); // past the end: the clip ends
        QTRY_COMPARE(player.position(), qint64(0));
        player.play(); // and starts again from the top
        QTRY_VERIFY(player.position() > 0);
        player.stop();
        QCOMPARE(player.position(), qint64(0));
    }

    // Without a sound server the device face still plays, silently, and says so once.
    void noSoundDeviceFallsBackToTheClock()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        WaveDevice device(std::make_unique<DeviceOutput>());
        QSignalSpy unavailable(&device, &WaveDevice::soundUnavailable);
        openWave(device, path("count1s.wav"));
        device.setFrom(1);
        device.play();
        QTRY_COMPARE(unavailable.count(), 1);
        QTRY_VERIFY(device.Position() > 200);
        QTRY_COMPARE(device.Position(), device.Length());
        QCOMPARE(unavailable.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
