#include "Decoder.h"
#include "Fixtures.h"
#include "WindowRig.h"

#include <QPushButton>

// The study core end to end: the real audio layer, real-time capture in
// place of the speaker, and the space bar pressed twice.
class TestRepeatEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    QString media(const QString& name) const { return m_media.filePath(name); }
    static constexpr qint64 kTenMs = 441;
    static constexpr qint64 kTick = 20 * 44100 / 1000;

    // How many frames of `heard` from `at` on equal `source` from `from` on (mono).
    static qint64 sameRun(const std::vector<qint16>& heard, qint64 at, const std::vector<qint16>& source, qint64 from)
    {
        qint64 n = 0;
        while (at + n < qint64(heard.size()) && from + n < qint64(source.size()) && heard[size_t(at + n)] == source[size_t(from + n)])
            ++n;
        return n;
    }
    // How many frames of a counting recording from `at` on count up from its first.
    static qint64 countingRun(const std::vector<qint16>& heard, qint64 at)
    {
        qint64 n = 1;
        while ((at + n) * 2 < qint64(heard.size())
               && Fixtures::countOf(heard, at + n) == quint16(Fixtures::countOf(heard, at + n - 1) + 1))
            ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Fixtures::writeWav(media("count.wav"), 44100, 2, Fixtures::counting(44100 * 3)));
        QVERIFY(Fixtures::writeWav(media("tones.wav"), 44100, 1, Fixtures::toneBursts(44100, 44100 * 3)));
        QVERIFY(Fixtures::encode(media("tones.wav"), media("tones.mp3"), {"-b:a", "128k"}));
    }

    // Wave side: the stretch from SegmentStart to SegmentEnd repeats to the
    // sample; after the second press play goes on right after it.
    void waveStretchRepeatsExactly()
    {
        WindowRig rig(CaptureOutput::RealTime);
        Form1& w = *rig.window;
        rig.dialogs.openAnswers << media("count.wav");
        rig.key(Qt::Key_Space);
        QTRY_VERIFY(w.MMControl1->Position() >= 700);
        const qint64 heardAtPress = 45 + rig.recording->framesHeardNow(); // play began at 1 ms = frame 45
        rig.key(Qt::Key_Space);
        const double segmentEnd = rig.engine().SegmentEnd;
        const qint64 end = AudioFormat{44100, 2}.frameOf(qint64(segmentEnd));
        QVERIFY2(qAbs(end - heardAtPress) <= kTenMs, qPrintable(QString("%1 vs %2").arg(end).arg(heardAtPress)));
        const qint64 firstRun = rig.recording->frames();
        const qint64 pass = end - 45;
        // Into a third pass (the recorded count runs up to one 20 ms feed behind),
        // so that the second press does not fall between two passes.
        QTRY_VERIFY_WITH_TIMEOUT(rig.recording->frames() >= firstRun + 2 * pass + kTenMs + 2 * kTick, 6000);
        rig.key(Qt::Key_Space);
        QTest::qWait(300);
        rig.alt(Qt::Key_X);

        const auto heard = rig.recording->samples();
        qint64 at = 0;
        QCOMPARE(Fixtures::countOf(heard, 0), 45);
        const qint64 run0 = countingRun(heard, 0);
        // The jump comes where the mark is. Past the 10 ms of the mark itself,
        // the audio thread may wake a few ms late on a loaded machine.
        QVERIFY(qAbs(45 + run0 - end) <= 2 * kTenMs);
        qInfo("wave: mark %lld frames from the frame heard at the press, %lld from the last frame before the jump",
              end - heardAtPress, end - (45 + run0));
        at = run0;
        for (int n = 0; n < 2; ++n) {
            QCOMPARE(Fixtures::countOf(heard, at), 45);
            QCOMPARE(countingRun(heard, at), pass);
            at += pass;
        }
        // A third pass may have begun; then play resumes at the mark.
        if (Fixtures::countOf(heard, at) == 45)
            at += countingRun(heard, at);
        QCOMPARE(Fixtures::countOf(heard, at), int(quint16(end)));
        QVERIFY(countingRun(heard, at) > 44100 / 10);
    }

    // Streaming side (mp3): each pass starts at the mark to the sample, bit
    // for bit a straight decode, and ends within one 20 ms tick of the mark.
    void mp3StretchRepeats()
    {
        QString error;
        auto decoder = Decoder::openFile(media("tones.mp3"), &error);
        QVERIFY(decoder);
        std::vector<qint16> source(44100 * 3);
        source.resize(size_t(decoder->read(source.data(), 44100 * 3)));

        WindowRig rig(CaptureOutput::RealTime);
        Form1& w = *rig.window;
        rig.dialogs.openAnswers << media("tones.mp3");
        rig.key(Qt::Key_Space);
        QCOMPARE(w.engine().PlayerKind, 2);
        QTRY_VERIFY(w.RealAudio1->position() >= 700);
        const qint64 heardAtPress = rig.recording->framesHeardNow();
        rig.key(Qt::Key_Space);
        const qint64 end = AudioFormat{44100, 1}.frameOf(qint64(rig.engine().SegmentEnd));
        const qint64 start = AudioFormat{44100, 1}.frameOf(qint64(rig.engine().SegmentStart));
        QVERIFY2(qAbs(end - heardAtPress) <= kTenMs, qPrintable(QString("%1 vs %2").arg(end).arg(heardAtPress)));
        QTRY_VERIFY_WITH_TIMEOUT(rig.recording->frames() >= end + 2 * (end - start) + 2 * kTick, 6000);
        rig.key(Qt::Key_Space);
        QTest::qWait(300);
        rig.alt(Qt::Key_X);

        const auto heard = rig.recording->samples();
        const qint64 run0 = sameRun(heard, 0, source, 0);
        QVERIFY2(run0 >= end && run0 - end <= kTick + kTenMs / 2, qPrintable(QString::number(run0 - end)));
        qInfo("mp3: mark %lld frames from the frame heard at the press; first run ends %lld frames past the mark",
              end - heardAtPress, run0 - end);
        qint64 at = run0;
        for (int n = 0; n < 2; ++n) {
            const qint64 pass = sameRun(heard, at, source, start);
            QVERIFY2(pass >= end - start && pass - (end - start) <= kTick + kTenMs / 2,
                     qPrintable(QString::number(pass - (end - start))));
            qInfo("mp3: pass %d ends %lld frames past the mark", n + 1, pass - (end - start));
            at += pass;
        }
        // Passes go on until the second press, the last one cut short.
        while (sameRun(heard, at, source, start) > 32)
            at += sameRun(heard, at, source, start);
        // Leaving repeat: play goes on from the mark.
        QVERIFY2(sameRun(heard, at, source, end) > 44100 / 10,
                 qPrintable(QString("at %1 of %2: %3 %4").arg(at).arg(heard.size()).arg(sameRun(heard, at, source, end)).arg(sameRun(heard, at, source, start))));
    }
};

QTEST_MAIN(TestRepeatEndToEnd)
#include "tst_repeat_end_to_end.moc"
