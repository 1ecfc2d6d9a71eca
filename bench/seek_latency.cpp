// Seek latency: seeks a running playback to random places (fixed seed) and
// times each seek from the command to the first frame handed to the output,
// which must be the target frame itself: the same sound a fresh decode at the
// target gives. The output consumes sound in real time like the device does.
//
//   seek_latency RECORDING [COUNT] [SEED]
//
// Prints the targets it used, so that another player can be sent to the same places.
#include "AudioFormat.h"
#include "ClockOutput.h"
#include "Decoder.h"
#include "StreamPlayer.h"
#include "Summary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

namespace {

using Steady = std::chrono::steady_clock;
constexpr qint64 kComparedFrames = 64;

// A clock output that notes when the first sound after a seek arrives, and what it is.
class SeekProbe : public ClockOutput {
public:
    struct Arrival {
        Steady::time_point at;
        std::vector<qint16> samples; // its first frames
    };

    // The next drop() is the seek's: sound written after it is the target's.
    void seekSent() { m_seekSent = true; }

    bool takeArrival(Arrival* arrival)
    {
        std::lock_guard lock(m_mutex);
        if (!m_arrived)
            return false;
        m_arrived = false;
        *arrival = std::move(m_arrival);
        return true;
    }

    void drop() override
    {
        ClockOutput::drop();
        if (m_seekSent.exchange(false))
            m_armed = true;
    }

    qint64 write(const char* data, qint64 bytes) override
    {
        if (m_armed && bytes > 0) {
            const Steady::time_point now = Steady::now();
            const qint64 keep = std::min(bytes, kComparedFrames * format().bytesPerFrame()) / 2;
            const auto* first = reinterpret_cast<const qint16*>(data);
            std::lock_guard lock(m_mutex);
            m_arrival = {now, std::vector<qint16>(first, first + keep)};
            m_arrived = true;
            m_armed = false;
        }
        return ClockOutput::write(data, bytes);
    }

private:
    std::atomic<bool> m_seekSent{false};
    bool m_armed = false; // audio thread only
    std::mutex m_mutex;
    bool m_arrived = false;
    Arrival m_arrival;
};

void fail(const QString& what)
{
    std::fprintf(stderr, "seek_latency: %s\n", qPrintable(what));
    std::exit(1);
}

void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        fail(QStringLiteral("usage: seek_latency RECORDING [COUNT] [SEED]"));
    const QString path = args[1];
    const int count = args.size() > 2 ? args[2].toInt() : 20;
    const quint64 seed = args.size() > 3 ? args[3].toULongLong() : 2024;

    // The expected sound at every target, worked out before anything is timed.
    QString error;
    std::unique_ptr<Decoder> reference = Decoder::openFile(path, &error);
    if (!reference)
        fail(error);
    const AudioFormat format = reference->format();
    while (!reference->isLengthExact())
        QThread::msleep(5);
    const qint64 lengthMs = format.msOf(reference->length());
    std::mt19937_64 random(seed);
    std::vector<qint64> targets;
    std::vector<std::vector<qint16>> expected;
    for (int i = 0; i < count; ++i) {
        targets.push_back(qint64(random() % quint64(std::max<qint64>(1, lengthMs - 10000))));
        std::vector<qint16> frames(size_t(kComparedFrames * format.channels));
        reference->seek(format.frameOf(targets.back()));
        frames.resize(size_t(reference->read(frames.data(), kComparedFrames) * format.channels));
        expected.push_back(std::move(frames));
    }
    reference.reset();

    auto* probe = new SeekProbe;
    StreamPlayer player{std::unique_ptr<AudioOutput>(probe)};
    player.setSource(path);
    player.play();
    if (!player.errorText().isEmpty())
        fail(player.errorText());
    runEventsFor(1000);

    std::vector<double> latencies;
    int correct = 0;
    for (int i = 0; i < count; ++i) {
        probe->seekSent();
        const Steady::time_point sent = Steady::now();
        player.seek(targets[size_t(i)]);
        SeekProbe::Arrival arrival;
        QElapsedTimer waited;
        waited.start();
        while (!probe->takeArrival(&arrival)) {
            if (waited.elapsed() > 5000)
                fail(QStringLiteral("no sound arrived after the seek to %1 ms").arg(targets[size_t(i)]));
            QThread::usleep(100);
        }
        const double ms = std::chrono::duration<double, std::milli>(arrival.at - sent).count();
        const bool right = arrival.samples == expected[size_t(i)];
        correct += right;
        latencies.push_back(ms);
        std::printf("seek to %8lld ms: first frame after %.3f ms, %s\n", targets[size_t(i)], ms,
                    right ? "the target frame" : "WRONG sound");
        runEventsFor(150);
    }
    player.stop();

    const Summary s = Summary::of(latencies);
    QStringList list;
    for (qint64 t : targets)
        list << QString::number(t);
    std::printf("targets=%s\n", qPrintable(list.join(' ')));
    std::printf("summary median_ms=%.3f min_ms=%.3f worst_ms=%.3f correct=%d/%d\n", s.median, s.min, s.max, correct,
                count);
    return 0;
}
