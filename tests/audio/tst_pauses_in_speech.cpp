#include "Decoder.h"
#include "Fixtures.h"
#include "PausesInSpeech.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

// A mark taken a moment late moves into the pause of speech it was meant
// for: on plain arrays (noise standing for speech, silence for a pause), on
// sentences spoken by espeak-ng with 300 ms between them, and, where there
// is no pause that counts, the mark stays where it was heard.
class TestPausesInSpeech : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;

    static std::vector<qint16> noise(qint64 frames, double scale, unsigned seed)
    {
        std::mt19937 random(seed);
        std::normal_distribution<double> normal(0, 6000 * scale);
        std::vector<qint16> out(static_cast<size_t>(frames));
        for (qint16& v : out)
            v = qint16(std::clamp(normal(random), -32767.0, 32767.0));
        return out;
    }
    static qint64 framesOf(int ms, int rate = kRate) { return qint64(ms) * rate / 1000; }

private slots:
    // Two seconds of "speech", a pause, two more: where the press falls
    // after the pause began, and what the pause is, decide the mark.
    void marksOnPlainArrays_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<double>("pauseDb"); // how far below the sound around it; 200: silence
        QTest::addColumn<int>("pressMs");    // after the pause began
        QTest::addColumn<int>("markMs");     // where the mark lands after the pause began; -1: at the press
        // The window runs from 400 ms before the press to 50 ms after it.
        QTest::newRow("press 150 ms in") << 300 << 200.0 << 150 << 100;
        QTest::newRow("press 250 ms in") << 300 << 200.0 << 250 << 150;
        QTest::newRow("press 50 ms past the pause") << 300 << 200.0 << 350 << 150;
        QTest::newRow("press 450 ms past: out of reach") << 300 << 200.0 << 750 << -1;
        QTest::newRow("press 20 ms in: 70 ms of it in reach") << 300 << 200.0 << 20 << 35;
        QTest::newRow("press 20 ms early: 30 ms in reach") << 300 << 200.0 << -20 << -1;
        QTest::newRow("a pause of 65 ms") << 65 << 200.0 << 100 << 30;
        QTest::newRow("a pause of 50 ms: too short") << 50 << 200.0 << 100 << -1;
        QTest::newRow("25 dB down: a pause") << 300 << 25.0 << 150 << 100;
        QTest::newRow("15 dB down: no pause") << 300 << 15.0 << 150 << -1;
        QTest::newRow("no pause at all") << 0 << 200.0 << 150 << -1;
    }
    void marksOnPlainArrays()
    {
        QFETCH(int, pauseMs);
        QFETCH(double, pauseDb);
        QFETCH(int, pressMs);
        QFETCH(int, markMs);
        std::vector<qint16> mono = noise(framesOf(2000), 1, 1);
        const qint64 pauseAt = qint64(mono.size());
        const std::vector<qint16> quiet = noise(framesOf(pauseMs), std::pow(10.0, -pauseDb / 20), 2);
        mono.insert(mono.end(), quiet.begin(), quiet.end());
        const std::vector<qint16> after = noise(framesOf(2000), 1, 3);
        mono.insert(mono.end(), after.begin(), after.end());
        // Stereo, the channels alike, and the frames added in pieces of odd
        // sizes, the first second twice over (a loop decodes it again).
        std::vector<qint16> stereo(mono.size() * 2);
        for (size_t i = 0; i < mono.size(); ++i)
            stereo[2 * i] = stereo[2 * i + 1] = mono[i];
        PausesInSpeech pauses(kRate);
        const qint64 total = qint64(mono.size());
        for (qint64 at = 0, piece = 997; at < total; at += piece)
            pauses.add(at, stereo.data() + at * 2, std::min(piece, total - at), 2);
        pauses.add(0, stereo.data(), framesOf(1000), 2);

        const qint64 press = pauseAt + framesOf(pressMs);
        const qint64 expected = markMs < 0 ? press : pauseAt + framesOf(markMs);
        QVERIFY2(std::abs(pauses.markInPause(press) - expected) <= framesOf(PausesInSpeech::kBlockMs),
                 qPrintable(QString("mark at %1 ms, expected %2 ms").arg((pauses.markInPause(press) - pauseAt) * 1000.0 / kRate)
                                .arg((expected - pauseAt) * 1000.0 / kRate)));
        // The same from one array, mono.
        QCOMPARE(PausesInSpeech::markInPause(mono, 1, kRate, press), pauses.markInPause(press));
        // Nothing decoded there yet: the mark stays.
        PausesInSpeech unknown(kRate);
        unknown.add(0, stereo.data(), framesOf(1000), 2);
        QCOMPARE(unknown.markInPause(press), press);
    }

    // Five sentences spoken by espeak-ng, 300 ms of silence between them:
    // presses 150, 250 and 350 ms after a sentence ends each land in the
    // pause after it; a press amid continuous noise stays where it was.
    void marksOnSpokenSentences()
    {
        if (QStandardPaths::findExecutable("espeak-ng").isEmpty())
            QSKIP("espeak-ng is not installed");
        QTemporaryDir dir;
        const QStringList sentences{"Good morning everyone.", "Today we learn about the weather.",
                                    "It is raining in the north.", "Please open your books now.",
                                    "Thank you and goodbye."};
        std::vector<qint16> lesson;
        std::vector<std::pair<qint64, qint64>> gaps; // sentence end, next sentence start
        int rate = 0;
        for (int i = 0; i < sentences.size(); ++i) {
            const QString wav = dir.filePath(QString("s%1.wav").arg(i));
            QCOMPARE(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, sentences[i]}), 0);
            QString error;
            auto decoder = Decoder::openFile(wav, &error);
            QVERIFY2(decoder, qPrintable(error));
            QCOMPARE(decoder->format().channels, 1);
            rate = decoder->format().sampleRate;
            std::vector<qint16> said(size_t(rate) * 10);
            said.resize(size_t(decoder->read(said.data(), rate * 10)));
            // The sentence as spoken, its own silences before and after cut off.
            auto loud = [](qint16 v) { return std::abs(int(v)) > 300; };
            const auto first = std::find_if(said.begin(), said.end(), loud);
            const auto last = std::find_if(said.rbegin(), said.rend(), loud).base();
            QVERIFY(first < last);
            if (i > 0)
                gaps.back().second = qint64(lesson.size());
            lesson.insert(lesson.end(), first, last);
            if (i + 1 < sentences.size()) {
                gaps.push_back({qint64(lesson.size()), 0});
                lesson.insert(lesson.end(), size_t(framesOf(300, rate)), 0);
            }
        }
        QCOMPARE(gaps.size(), size_t(4));
        PausesInSpeech pauses(rate);
        pauses.add(0, lesson.data(), qint64(lesson.size()), 1);
        for (const auto& [end, next] : gaps)
            for (const int late : {150, 250, 350}) {
                const qint64 press = end + framesOf(late, rate);
                const qint64 mark = pauses.markInPause(press);
                QVERIFY2(mark >= end - framesOf(20, rate) && mark <= next,
                         qPrintable(QString("press %1 ms after the end: mark at %2 ms, the pause %3..%4 ms")
                                        .arg(late).arg(mark * 1000 / rate).arg(end * 1000 / rate).arg(next * 1000 / rate)));
            }
        // Continuous noise: nothing to move to.
        const std::vector<qint16> steady = noise(framesOf(4000, rate), 1, 7);
        for (const int at : {1000, 2000, 3000})
            QCOMPARE(PausesInSpeech::markInPause(steady, 1, rate, framesOf(at, rate)), framesOf(at, rate));

        // How long a press waits for its mark, an hour of levels kept.
        PausesInSpeech hour(kRate);
        const std::vector<qint16> minute = noise(framesOf(60000), 1, 9);
        for (int m = 0; m < 60; ++m)
            hour.add(qint64(m) * qint64(minute.size()), minute.data(), qint64(minute.size()), 1);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 100; ++i)
            hour.markInPause(framesOf(1800000 + i * 1000));
        const double eachMs = double(timer.nsecsElapsed()) / 1e6 / 100;
        qInfo("a mark in a pause takes %.3f ms", eachMs);
        QVERIFY2(eachMs < 2, qPrintable(QString::number(eachMs)));
    }
};

QTEST_GUILESS_MAIN(TestPausesInSpeech)
#include "tst_pauses_in_speech.moc"
