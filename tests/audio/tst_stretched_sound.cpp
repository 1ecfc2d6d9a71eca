#include "ClickedTone.h"
#include "TimeStretch.h"

#include <QTest>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(TimeStretch::Engine)

// The time stretch on its own: a tone with a click every 100 ms, slower and
// faster, on both of the stretcher's engines.
class TestStretchedSound : public QObject {
    Q_OBJECT

    static constexpr int kRate = 44100;
    static constexpr AudioFormat kFormat{kRate, 2};

    // Frames [from, to) of `source` as one segment, fed as the playback feeds it.
    static std::vector<qint16> stretched(TimeStretch& stretch, const std::vector<qint16>& source, qint64 from, qint64 to)
    {
        std::vector<qint16> out;
        std::vector<qint16> chunk(4096 * 2);
        auto take = [&] {
            while (const qint64 got = stretch.pull(chunk.data(), 4096))
                out.insert(out.end(), chunk.begin(), chunk.begin() + got * 2);
        };
        stretch.begin();
        for (qint64 f = from; f < to; f += 1024) {
            stretch.push(source.data() + 2 * f, std::min<qint64>(1024, to - f));
            take();
        }
        stretch.finish();
        take();
        return out;
    }

private slots:
    void steadyPitchAndRepeatableSegments_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<TimeStretch::Engine>("engine");
        QTest::newRow("faster engine at 75") << 75 << TimeStretch::Engine::Faster;
        QTest::newRow("faster engine at 125") << 125 << TimeStretch::Engine::Faster;
        QTest::newRow("finer engine at 75") << 75 << TimeStretch::Engine::Finer;
        QTest::newRow("finer engine at 125") << 125 << TimeStretch::Engine::Finer;
    }

    // A steady sound keeps its pitch next to the clicks, and a segment comes
    // out the same frames every time it is played, whatever was played
    // before it: every pass of a repeated stretch sounds the same.
    void steadyPitchAndRepeatableSegments()
    {
        QFETCH(int, speed);
        QFETCH(TimeStretch::Engine, engine);
        const std::vector<qint16> source = ClickedTone::make(kRate);
        const qint64 from = kRate / 1000;
        const qint64 to = kRate * 7 / 10;
        TimeStretch stretch(kFormat, speed, engine);
        const std::vector<qint16> first = stretched(stretch, source, from, to);
        stretched(stretch, source, kRate / 5, kRate);
        const std::vector<qint16> again = stretched(stretch, source, from, to);

        const qint64 frames = qint64(first.size()) / 2;
        QCOMPARE(frames, TimeStretch::outputFrames(to - from, speed));
        const auto differ = std::mismatch(first.begin(), first.end(), again.begin(), again.end());
        QVERIFY2(differ.first == first.end() && differ.second == again.end(),
                 qPrintable(QStringLiteral("played again, the segment differs from frame %1")
                                .arg((differ.first - first.begin()) / 2)));

        const auto clicks = ClickedTone::locate(first, kRate * 150 / 1000, frames, kRate);
        QVERIFY(clicks.size() >= 4);
        const auto hz = ClickedTone::worstToneHz(first, clicks, kRate);
        QVERIFY(hz);
        QVERIFY2(std::abs(*hz / ClickedTone::kToneHz - 1) <= 0.005, qPrintable(QStringLiteral("the 440 Hz tone at %1 Hz").arg(*hz)));
    }
};

QTEST_GUILESS_MAIN(TestStretchedSound)
#include "tst_stretched_sound.moc"
