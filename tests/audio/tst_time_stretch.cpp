#include "Fixtures.h"
#include "TimeStretch.h"

#include <QTest>

#include <cmath>

// The time-stretch stage on its own: what a segment gives out for what goes in.
class TestTimeStretch : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;

    // A 440 Hz tone, and in it a loud 3 kHz click of 3 ms every quarter
    // second from 0.125 s on, each click's place known to the frame.
    static std::vector<qint16> toneWithClicks(qint64 frames, int channels, bool clicks)
    {
        std::vector<qint16> out(size_t(frames * channels));
        for (qint64 i = 0; i < frames; ++i) {
            double v = 3000 * std::sin(2 * M_PI * 440 * double(i) / kRate);
            if (clicks && (i + kRate / 8) % (kRate / 4) < kRate * 3 / 1000)
                v = 20000 * std::sin(2 * M_PI * 3000 * double(i) / kRate);
            for (int c = 0; c < channels; ++c)
                out[size_t(i * channels + c)] = qint16(v);
        }
        return out;
    }
    static qint64 clickAt(int n) { return kRate / 8 + qint64(n) * kRate / 4; }

    // One segment of `source` through `stretch`, handed over in pieces of `piece` frames.
    static std::vector<qint16> stretched(TimeStretch& stretch, const std::vector<qint16>& source, qint64 piece)
    {
        const int channels = stretch.format().channels;
        const qint64 frames = qint64(source.size()) / channels;
        std::vector<qint16> out;
        auto take = [&] {
            std::vector<qint16> got(size_t(stretch.available() * channels));
            stretch.pull(got.data(), stretch.available());
            out.insert(out.end(), got.begin(), got.end());
        };
        stretch.begin();
        for (qint64 at = 0; at < frames; at += piece) {
            stretch.push(source.data() + at * channels, std::min(piece, frames - at));
            take();
        }
        stretch.finish();
        take();
        return out;
    }

    // Frequency of the first channel over frames [from, to), by its upward zero crossings.
    static double frequency(const std::vector<qint16>& s, int channels, qint64 from, qint64 to)
    {
        qint64 first = -1, last = -1;
        int crossings = 0;
        for (qint64 i = from + 1; i < to; ++i)
            if (s[size_t((i - 1) * channels)] < 0 && s[size_t(i * channels)] >= 0) {
                if (first < 0)
                    first = i;
                else
                    ++crossings;
                last = i;
            }
        return crossings > 0 ? crossings * double(kRate) / double(last - first) : 0;
    }

private slots:
    void segmentsAreExactInLengthTimeAndPitch_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("finer");
        for (const int percent : {50, 75, 125, 150})
            QTest::addRow("%d%%, mono", percent) << percent << 1 << false;
        QTest::newRow("80%, stereo") << 80 << 2 << false;
        QTest::newRow("75%, finer engine") << 75 << 1 << true;
    }
    // A segment gives out exactly its length divided by the speed, the same
    // frames whatever pieces it was handed in, the tone at its own pitch
    // without a hole, and each click where the mapping of output frames to
    // the recording's frames says it is.
    void segmentsAreExactInLengthTimeAndPitch()
    {
        QFETCH(int, percent);
        QFETCH(int, channels);
        QFETCH(bool, finer);
        const qint64 frames = 3 * kRate;
        TimeStretch stretch({kRate, channels}, percent, finer ? TimeStretch::Engine::Finer : TimeStretch::Engine::Faster);

        const std::vector<qint16> tone = toneWithClicks(frames, channels, false);
        const std::vector<qint16> out = stretched(stretch, tone, 4096);
        const qint64 outFrames = qint64(out.size()) / channels;
        QCOMPARE(outFrames, TimeStretch::outputFrames(frames, percent));
        QCOMPARE(stretched(stretch, tone, 1), out);
        QCOMPARE(stretched(stretch, tone, 333), out);
        QCOMPARE(stretched(stretch, tone, frames), out);
        const double hz = frequency(out, channels, outFrames / 10, outFrames * 9 / 10);
        QVERIFY2(std::abs(hz - 440) <= 440 * 0.005, qPrintable(QString::number(hz)));
        // No hole: every 5 ms of the tone sounds (within its last 40 ms the
        // faster engine dips by up to 6 dB, never further).
        for (qint64 at = 0; at + kRate / 200 <= outFrames; at += kRate / 200) {
            int loudest = 0;
            for (qint64 i = at; i < at + kRate / 200; ++i)
                loudest = std::max(loudest, std::abs(int(out[size_t(i * channels)])));
            QVERIFY2(loudest > 1000, qPrintable(QString("quiet at output frame %1").arg(at)));
        }

        const std::vector<qint16> clicks = stretched(stretch, toneWithClicks(frames, channels, true), 4096);
        int found = 0;
        for (qint64 k = 0, last = -kRate; k < qint64(clicks.size()) / channels; ++k) {
            if (std::abs(int(clicks[size_t(k * channels)])) < 9000 || k - last < kRate / 10)
                continue;
            last = k;
            const qint64 source = TimeStretch::sourceOffset(k, percent);
            const double errorMs = double(source - clickAt(found)) * 1000 / kRate;
            QVERIFY2(std::abs(errorMs) <= 10, qPrintable(QString("click %1: %2 ms").arg(found).arg(errorMs)));
            ++found;
        }
        QCOMPARE(found, 12);
    }

    // A segment begun again forgets the one before, even one cut off in
    // the middle: silence after noise comes out as silence, from its first frame.
    void aNewSegmentHoldsNothingOfTheOneBefore()
    {
        TimeStretch stretch({kRate, 2}, 75);
        const std::vector<qint16> noise = Fixtures::whiteNoise(kRate, 2);
        stretch.begin();
        stretch.push(noise.data(), kRate);
        std::vector<qint16> silence(size_t(kRate / 2 * 2));
        const std::vector<qint16> out = stretched(stretch, silence, 4096);
        QCOMPARE(qint64(out.size()) / 2, TimeStretch::outputFrames(kRate / 2, 75));
        QVERIFY(std::all_of(out.begin(), out.end(), [](qint16 s) { return s == 0; }));
    }
};

QTEST_GUILESS_MAIN(TestTimeStretch)
#include "tst_time_stretch.moc"
