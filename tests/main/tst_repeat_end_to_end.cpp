#include "Decoder.h"
#include "Fixtures.h"
#include "KeyedWindow.h"

// The study core end to end as a listener hears it: the real main window
// and sound device, a private sound server whose pipe sink records every
// sample played, and the space bar pressed twice.
class TestRepeatEndToEnd : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;
    SoundServer m_server;
    QTemporaryDir m_media;
    std::vector<qint16> m_noise;
    QString media(const QString& name) const { return m_media.filePath(name); }

    // Space at 0.7 s, two passes and a little, space again, stop.
    void repeatTwice(const QString& file, const std::vector<qint16>& source, bool wave, RepeatWitness& witness)
    {
        KeyedWindow keyed;
        const qint64 firstFrame = m_server.frames();
        keyed.open(file);
        QTRY_VERIFY_WITH_TIMEOUT(keyed.position() >= 700, 3000);
        keyed.press(Qt::Key_Space);
        const double pass = keyed.engine.segmentEnd() - keyed.engine.segmentStart();
        QTest::qWait(int(2.3 * pass) + (wave ? 1300 : 100)); // the wave loop restarts up to 600 ms after a pass
        keyed.press(Qt::Key_Space);
        QTest::qWait(400);
        keyed.press(Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);

        witness.check(HeardRuns::locate(m_server.samples(firstFrame), source, 2), firstFrame, m_server,
                      keyed.actions, wave, kRate, 250 + SoundServer::timingSlackMs());
        qInfo("%s: %s", wave ? "wav" : "mp3", qPrintable(witness.summary()));
        for (const QString& fault : witness.faults)
            qWarning("%s", qPrintable(fault));
    }

private slots:
    void initTestCase()
    {
        START_LISTENING_SERVER(m_server, kRate);
        m_noise = Fixtures::whiteNoise(kRate * 4, 2, 3);
        QVERIFY(Fixtures::writeWav(media("noise.wav"), kRate, 2, m_noise));
        QVERIFY(Fixtures::encode(media("noise.wav"), media("noise.mp3"), {"-b:a", "128k"}));
    }

    // Wave side: the stretch from 1 ms to the mark repeats to the sample,
    // each pass bit for bit; after the second press play goes on at the mark.
    void waveStretchRepeatsExactly()
    {
        RepeatWitness witness;
        repeatTwice(media("noise.wav"), m_noise, true, witness);
        QVERIFY(witness.passes >= 2);
        QCOMPARE(witness.resumes, 1);
        QCOMPARE(witness.markErrorsMs.size(), size_t(1));
        QVERIFY(witness.faults.isEmpty());
    }

    // Streaming side (mp3): each pass starts at the mark to the sample, bit
    // for bit a straight decode, and ends within a loop tick (and what the
    // sink holds) past the mark; play goes on at the mark after the second press.
    void mp3StretchRepeats()
    {
        QString error;
        auto decoder = Decoder::openFile(media("noise.mp3"), &error);
        QVERIFY(decoder);
        std::vector<qint16> source(size_t(kRate) * 4 * 2);
        source.resize(size_t(decoder->read(source.data(), kRate * 4) * 2));
        RepeatWitness witness;
        repeatTwice(media("noise.mp3"), source, false, witness);
        QVERIFY(witness.passes >= 2);
        QCOMPARE(witness.resumes, 1);
        QVERIFY(witness.faults.isEmpty());
    }
};

QTEST_MAIN(TestRepeatEndToEnd)
#include "tst_repeat_end_to_end.moc"
