#include "CaptureOutput.h"
#include "Decoder.h"
#include "Fixtures.h"
#include "Playback.h"
#include "TimeStretch.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Playing slower or faster: what the output gets is, frame for frame, the
// stretch of the recording's frames that the positions say are heard.
class TestStretchedPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::shared_ptr<Decoder> open(const QString& name) const
    {
        QString error;
        std::shared_ptr<Decoder> decoder = Decoder::openFile(path(name), &error);
        if (!decoder)
            qWarning("%s: %s", qPrintable(name), qPrintable(error));
        return decoder;
    }

    // Frames [from, to) of a recording, decoded straight.
    std::vector<qint16> frames(const QString& name, qint64 from, qint64 to) const
    {
        auto decoder = open(name);
        const int channels = decoder->format().channels;
        std::vector<qint16> out(size_t((to - from) * channels));
        decoder->seek(from);
        out.resize(size_t(decoder->read(out.data(), to - from) * channels));
        return out;
    }

    // Frames [from, to) of a recording as one segment at `percent`.
    std::vector<qint16> stretched(const QString& name, qint64 from, qint64 to, int percent) const
    {
        const std::vector<qint16> source = frames(name, from, to);
        const AudioFormat format = open(name)->format();
        TimeStretch stretch(format, percent);
        stretch.begin();
        stretch.push(source.data(), qint64(source.size()) / format.channels);
        stretch.finish();
        std::vector<qint16> out(size_t(stretch.available() * format.channels));
        stretch.pull(out.data(), stretch.available());
        return out;
    }

    static std::unique_ptr<CaptureOutput> capture(CaptureOutput::Pace pace, std::shared_ptr<CaptureRecording>* rec)
    {
        *rec = std::make_shared<CaptureRecording>();
        return std::make_unique<CaptureOutput>(pace, *rec);
    }

    // Where `part` first lies in `whole`, from frame `from` on; -1 when nowhere.
    static qint64 find(const std::vector<qint16>& whole, const std::vector<qint16>& part, int channels, qint64 from = 0)
    {
        const auto at = std::search(whole.begin() + from * channels, whole.end(), part.begin(), part.end());
        return at == whole.end() ? -1 : qint64(at - whole.begin()) / channels;
    }
    static std::vector<qint16> slice(const std::vector<qint16>& s, qint64 from, qint64 frames, int channels)
    {
        return {s.begin() + from * channels, s.begin() + (from + frames) * channels};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Fixtures::writeWav(path("tones.wav"), 44100, 1, Fixtures::toneBursts(44100, 3 * 44100)));
        QVERIFY(Fixtures::encode(path("tones.wav"), path("tones.mp3"), {"-b:a", "128k"}));
        QVERIFY(Fixtures::writeWav(path("noise.wav"), 44100, 1, Fixtures::whiteNoise(44100, 1)));
    }

    // A play of a range, and a recording cued to follow another: the
    // output gets each as one stretched segment, exactly, and the position
    // ends on the range's end.
    void playsAreTheirStretch()
    {
        std::shared_ptr<CaptureRecording> rec;
        Playback playback(capture(CaptureOutput::AsFastAsFed, &rec));
        playback.setSpeed(80);
        playback.load(open("tones.mp3"));
        playback.play(10000, 50000);
        QTRY_COMPARE(playback.state(), Playback::State::Finished);
        QCOMPARE(rec->samples(), stretched("tones.mp3", 10000, 50000, 80));
        QCOMPARE(playback.position(), qint64(50000));

        rec->clear();
        QSignalSpy finished(&playback, &Playback::finished);
        playback.load(open("noise.wav"));
        playback.cue(open("tones.wav"), 0);
        playback.play(0);
        QTRY_COMPARE(finished.count(), 2);
        std::vector<qint16> both = stretched("noise.wav", 0, 44100, 80);
        const std::vector<qint16> next = stretched("tones.wav", 0, 3 * 44100, 80);
        both.insert(both.end(), next.begin(), next.end());
        QCOMPARE(rec->samples(), both);
        QCOMPARE(playback.handovers(), 1);
    }

    // Repeating at another speed: from its first pass on, every pass is the
    // stretch of the range, bit for bit, one straight after the other.
    void repeatedPassesAreIdenticalStretches_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("percent");
        QTest::newRow("wav, 75") << "tones.wav" << 75;
        QTest::newRow("wav, 125") << "tones.wav" << 125;
        QTest::newRow("mp3, 75") << "tones.mp3" << 75;
        QTest::newRow("mp3, 125") << "tones.mp3" << 125;
    }
    void repeatedPassesAreIdenticalStretches()
    {
        QFETCH(QString, file);
        QFETCH(int, percent);
        const qint64 from = 44100, to = 44100 + 13230; // 300 ms
        const std::vector<qint16> pass = stretched(file, from, to, percent);
        const qint64 passFrames = qint64(pass.size());
        QCOMPARE(passFrames, TimeStretch::outputFrames(to - from, percent));

        std::shared_ptr<CaptureRecording> rec;
        Playback playback(capture(CaptureOutput::RealTime, &rec));
        playback.setSpeed(percent);
        playback.load(open(file));
        playback.play(0);
        QTRY_VERIFY(playback.position() > 8000);
        playback.repeat(from, to);
        QTest::qWait(int(passFrames * 1000 / 44100 * 3 + 200));
        playback.stop();
        const std::vector<qint16> heard = rec->samples();
        qint64 at = find(heard, pass, 1);
        QVERIFY(at > 0);
        int passes = 0;
        for (; at + passFrames <= qint64(heard.size()); at += passFrames, ++passes)
            QCOMPARE(slice(heard, at, passFrames, 1), pass);
        QVERIFY(passes >= 3);
    }

    // A new speed while paused: the resumed sound is the stretch at the new
    // speed from the very frame the pause stopped at.
    void speedChangedWhilePausedResumesAtTheFrameHeard()
    {
        std::shared_ptr<CaptureRecording> rec;
        Playback playback(capture(CaptureOutput::RealTime, &rec));
        playback.setSpeed(90);
        playback.load(open("tones.mp3"));
        playback.play(0);
        QTRY_VERIFY(playback.position() > 20000);
        playback.pause();
        QTest::qWait(50); // the audio thread has stopped the output where it was
        const qint64 pausedAt = playback.position();
        rec->clear();
        playback.setSpeed(125);
        playback.resume();
        QTRY_VERIFY(playback.position() > pausedAt + 8000);
        playback.stop();
        const std::vector<qint16> heard = rec->samples();
        QVERIFY(heard.size() > 4096);
        const std::vector<qint16> expected = stretched("tones.mp3", pausedAt, 3 * 44100, 125);
        QCOMPARE(heard, slice(expected, 0, qint64(heard.size()), 1));
    }

    // A new speed while repeating: the pass under way goes on at once at the
    // new speed from the frame being heard, to the mark, and every pass
    // after is the stretch at the new speed.
    void speedChangedWhileRepeatingGoesOnFromTheFrameHeard()
    {
        const qint64 from = 44100, to = 44100 + 22050; // 500 ms
        const std::vector<qint16> slow = stretched("tones.wav", from, to, 75);
        const std::vector<qint16> fast = stretched("tones.wav", from, to, 125);
        std::shared_ptr<CaptureRecording> rec;
        Playback playback(capture(CaptureOutput::RealTime, &rec));
        playback.setSpeed(75);
        playback.load(open("tones.wav"));
        playback.repeat(from, to);
        QTRY_VERIFY(playback.position() > from + 11025);
        const qint64 before = playback.position();
        playback.setSpeed(125);
        QTest::qWait(1500);
        playback.stop();
        const std::vector<qint16> heard = rec->samples();

        // Passes at 75 from the start, cut where the speed changed...
        qint64 cut = 0;
        while (cut < qint64(heard.size()) && heard[size_t(cut)] == slow[size_t(cut % qint64(slow.size()))])
            ++cut;
        QVERIFY(cut > 0);
        // ...then the rest of the pass at 125, then whole passes at 125.
        const qint64 firstFast = find(heard, fast, 1, cut);
        QVERIFY(firstFast > cut);
        QCOMPARE(slice(heard, firstFast + qint64(fast.size()), qint64(fast.size()), 1), fast);
        const qint64 rest = firstFast - cut;
        const qint64 heardAt = to - TimeStretch::sourceOffset(rest, 125);
        bool matched = false;
        for (qint64 frame = heardAt - 2; frame <= heardAt + 2 && !matched; ++frame)
            matched = stretched("tones.wav", frame, to, 125) == slice(heard, cut, rest, 1);
        QVERIFY2(matched, qPrintable(QString("the rest of the pass does not start near frame %1").arg(heardAt)));
        // The frame it went on from is the one heard when the speed changed.
        QVERIFY2(heardAt >= before - 44 && heardAt - before <= 441,
                 qPrintable(QString("position %1 at the change, went on from %2").arg(before).arg(heardAt)));
    }

    // Damaged recordings (one changes from stereo to mono midway and loses
    // a frame there, one claims far more than it holds) play on to their
    // end at another speed, heard for as long as the speed says (less at
    // most the frame lost: whether the timeline has a hole there depends
    // on how far the packet index has got when the decoding reaches it).
    void damagedRecordingsPlayOn_data()
    {
        QTest::addColumn<QString>("file");
        for (const QFileInfo& info : QDir(QStringLiteral(DAMAGED_DIR)).entryInfoList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(info.fileName())) << info.absoluteFilePath();
    }
    void damagedRecordingsPlayOn()
    {
        QFETCH(QString, file);
        QString error;
        std::shared_ptr<Decoder> decoder = Decoder::openFile(file, &error);
        if (!decoder)
            QSKIP("refused when opened, as at the recording's own speed");
        std::shared_ptr<CaptureRecording> rec;
        Playback playback(capture(CaptureOutput::AsFastAsFed, &rec));
        playback.setSpeed(70);
        playback.load(decoder);
        playback.play(0);
        QTRY_COMPARE(playback.state(), Playback::State::Finished);
        QCOMPARE(playback.position(), playback.length());
        const qint64 lost = 1152;
        QVERIFY(rec->frames() <= TimeStretch::outputFrames(playback.position(), 70) + 2);
        QVERIFY(rec->frames() >= TimeStretch::outputFrames(playback.position() - lost, 70));
    }
};

QTEST_GUILESS_MAIN(TestStretchedPlayback)
#include "tst_stretched_playback.moc"
