#include "Decoder.h"
#include "Fixtures.h"
#include "GbLineFile.h"
#include "KeyedWindow.h"

#include <QAction>
#include <QLabel>

// A voice list as a listener hears it: the real main window and sound
// device, a private sound server whose pipe sink records every sample
// played, and a list of three white-noise recordings of different lengths
// opened from the File menu. Each must be heard whole, once, in list order,
// the next straight after the one before ends, and nothing after the last.
class TestListEndToEnd : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;
    // The next entry is cued while the one before plays, and follows it in
    // the same stream: no silence between them (0 ms seen on both servers).
    static constexpr double kGapLimitMs = 20;
    SoundServer m_server;
    QTemporaryDir m_media;
    QString media(const QString& name) const { return m_media.filePath(name); }

    struct Heard {
        std::vector<HeardRuns::Run> runs; // the runs of the recordings, in order
        QStringList faults;
    };

    // Plays the list and locates what was heard in the three sources laid end
    // to end, with unplayed noise between them so that one recording's run
    // can never seem to continue into the next one's.
    Heard playList(const QStringList& files, const std::vector<std::vector<qint16>>& sources,
                   std::vector<qint64>& offsets)
    {
        std::vector<qint16> laidOut;
        const std::vector<qint16> spacer = Fixtures::whiteNoise(kRate / 10, 2, 99);
        for (const auto& source : sources) {
            offsets.push_back(qint64(laidOut.size() / 2));
            laidOut.insert(laidOut.end(), source.begin(), source.end());
            laidOut.insert(laidOut.end(), spacer.begin(), spacer.end());
        }
        const QString list = media("lists/three.lst");
        QDir(m_media.path()).mkpath("lists");
        if (!GbLineFile::writeGbLines(list, files, nullptr))
            qFatal("cannot write the list");

        Heard heard;
        KeyedWindow keyed;
        const qint64 firstFrame = m_server.frames();
        if (!keyed.playList(list, files.last(), 10000))
            heard.faults << "the list did not reach its end";
        QTest::qWait(500); // and nothing more is heard
        if (!keyed.rig.dialogs.messages.isEmpty())
            heard.faults << "told: " + keyed.rig.dialogs.messages[0].text;
        for (const HeardRuns::Run& run : HeardRuns::locate(m_server.samples(firstFrame), laidOut, 2)) {
            if (run.sourceFrame == HeardRuns::Foreign)
                heard.faults << QString("foreign sound at %1 for %2 frames").arg(run.at).arg(run.frames);
            else if (run.sourceFrame != HeardRuns::Silence)
                heard.runs.push_back(run);
        }
        return heard;
    }

    // Each recording once, from `firstFrame` of it to its last frame, in order;
    // the silence between two of them at most `gapLimitMs`.
    static void check(const Heard& heard, const std::vector<std::vector<qint16>>& sources,
                      const std::vector<qint64>& offsets, qint64 firstFrame, double gapLimitMs)
    {
        for (const QString& fault : heard.faults)
            qWarning("%s", qPrintable(fault));
        QVERIFY(heard.faults.isEmpty());
        QString runs;
        for (const auto& run : heard.runs)
            runs += QString(" [at %1: source %2, %3 frames]").arg(run.at).arg(run.sourceFrame).arg(run.frames);
        QVERIFY2(heard.runs.size() == sources.size(), qPrintable(runs));
        for (size_t i = 0; i < sources.size(); ++i) {
            const qint64 frames = qint64(sources[i].size() / 2);
            QVERIFY2(heard.runs[i].sourceFrame == offsets[i] + firstFrame, qPrintable(runs));
            QVERIFY2(heard.runs[i].frames == frames - firstFrame, qPrintable(runs));
            if (i == 0)
                continue;
            const auto& before = heard.runs[i - 1];
            const double gapMs = double(heard.runs[i].at - (before.at + before.frames)) * 1000.0 / kRate;
            qInfo("silence between recording %d and %d: %.1f ms", int(i), int(i + 1), gapMs);
            QVERIFY2(gapMs >= 0 && gapMs <= gapLimitMs, qPrintable(runs));
        }
    }

private slots:
    void initTestCase()
    {
        START_LISTENING_SERVER(m_server, kRate);
    }

    // Wave side: every entry starts at 1 ms, as one recording does, and ends
    // on its last sample.
    void waveListHeardInOrder()
    {
        std::vector<std::vector<qint16>> sources;
        QStringList files;
        const double seconds[] = {0.5, 0.8, 0.6};
        for (int i = 0; i < 3; ++i) {
            sources.push_back(Fixtures::whiteNoise(qint64(kRate * seconds[i]), 2, unsigned(21 + i)));
            files << media(QString("wav%1.wav").arg(i + 1));
            QVERIFY(Fixtures::writeWav(files.last(), kRate, 2, sources.back()));
        }
        std::vector<qint64> offsets;
        const Heard heard = playList(files, sources, offsets);
        // Play starts at 1 ms, which the device rounds up to a whole frame.
        check(heard, sources, offsets, (kRate + 999) / 1000, kGapLimitMs + SoundServer::timingSlackMs());
    }

    // Streaming side (mp3): every entry from its first decoded sample to its
    // last; the player stops after the third.
    void mp3ListHeardInOrder()
    {
        std::vector<std::vector<qint16>> sources;
        QStringList files;
        const double seconds[] = {0.6, 0.5, 0.8};
        for (int i = 0; i < 3; ++i) {
            const QString wav = media(QString("src%1.wav").arg(i + 1));
            QVERIFY(Fixtures::writeWav(wav, kRate, 2, Fixtures::whiteNoise(qint64(kRate * seconds[i]), 2, unsigned(31 + i))));
            files << media(QString("mp3%1.mp3").arg(i + 1));
            QVERIFY(Fixtures::encode(wav, files.last(), {"-b:a", "192k"}));
            QString error;
            auto decoder = Decoder::openFile(files.last(), &error);
            QVERIFY2(decoder, qPrintable(error));
            std::vector<qint16> decoded(size_t(kRate) * 2 * 2);
            decoded.resize(size_t(decoder->read(decoded.data(), kRate * 2) * 2));
            sources.push_back(decoded);
        }
        std::vector<qint64> offsets;
        const Heard heard = playList(files, sources, offsets);
        check(heard, sources, offsets, 0, kGapLimitMs + SoundServer::timingSlackMs());
    }
};

QTEST_MAIN(TestListEndToEnd)
#include "tst_list_end_to_end.moc"
