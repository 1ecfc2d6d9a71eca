// The pitch of a steady tone played slower or faster: the tone played
// through the wave device at SPEED hundredths of its own speed into a
// capture that takes sound as fast as fed, and its frequency measured in
// what came out, window by window. Without SPEED the recording is measured
// as it is (another stretcher's output, for comparison).
//
//   stretch_pitch HZ RECORDING [SPEED]
//
// The stretcher's engine is the one the program would use (VOREL_TIME_STRETCH).
// The first and last half second are left out (a stretcher's start and end);
// the rest is cut into windows of 200 ms, and in each the frequency of the
// strongest component near HZ is found to a thousandth of a hertz (the peak
// of the Hann-windowed spectrum, searched finely around the nearest whole
// hertz). Prints the error in cents against HZ: median and range over the
// windows, and the frames played against the frames a stretch of that
// speed should give.
#include "AudioFormat.h"
#include "CaptureOutput.h"
#include "Pcm.h"
#include "Summary.h"
#include "TimeStretch.h"
#include "WaveDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <complex>
#include <cstdio>

namespace {

constexpr double kWindowS = 0.2;
constexpr double kEdgeS = 0.5;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "stretch_pitch: %s\n", qPrintable(what));
    std::exit(1);
}

// The whole recording at `percent` hundredths of its speed, through the wave device.
Pcm playAt(const QString& path, int percent)
{
    auto recording = std::make_shared<CaptureRecording>();
    WaveDevice device(std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, recording));
    device.setFileName(path);
    device.setSpeed(percent);
    device.open();
    if (!device.isOpen())
        fail(QStringLiteral("cannot open %1: %2").arg(path, device.errorText()));
    device.setFrom(0);
    device.setTo(device.Length());
    device.play();
    QElapsedTimer waited;
    waited.start();
    while (device.Position() != device.Length()) {
        if (waited.elapsed() > 60000)
            fail(QStringLiteral("the play never reached its end (position %1)").arg(device.Position()));
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    device.close();
    return capturedPcm(*recording);
}

// The first channel's frames from `from` on, Hann-windowed.
std::vector<double> windowed(const Pcm& pcm, qint64 from, qint64 frames)
{
    std::vector<double> out(static_cast<size_t>(frames));
    for (qint64 i = 0; i < frames; ++i)
        out[size_t(i)] = (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(frames - 1)))
                         * double(pcm.samples[size_t((from + i) * pcm.channels)]);
    return out;
}

// The magnitude of the spectrum of `x` at `hz`.
double magnitudeAt(const std::vector<double>& x, int rate, double hz)
{
    const std::complex<double> step = std::polar(1.0, -2 * M_PI * hz / rate);
    std::complex<double> turn = 1, sum = 0;
    for (double v : x) {
        sum += v * turn;
        turn *= step;
    }
    return std::abs(sum);
}

// The frequency of the strongest component within a fifth of `hz`, in that window.
double peakFrequency(const Pcm& pcm, qint64 from, qint64 frames, double hz)
{
    const std::vector<double> x = windowed(pcm, from, frames);
    auto magnitude = [&](double f) { return magnitudeAt(x, pcm.rate, f); };
    double best = hz, bestMagnitude = -1;
    for (double f = std::floor(hz * 0.8); f <= hz * 1.2; f += 1) {
        const double m = magnitude(f);
        if (m > bestMagnitude) {
            best = f;
            bestMagnitude = m;
        }
    }
    // Golden-section search for the top of the peak around the best whole hertz.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double lo = best - 1, hi = best + 1;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double ma = magnitude(a), mb = magnitude(b);
    while (hi - lo > 1e-3) {
        if (ma > mb) {
            hi = b;
            b = a;
            mb = ma;
            a = hi - g * (hi - lo);
            ma = magnitude(a);
        } else {
            lo = a;
            a = b;
            ma = mb;
            b = lo + g * (hi - lo);
            mb = magnitude(b);
        }
    }
    return (lo + hi) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool valid = args.size() == 3 || args.size() == 4;
    const double hz = valid ? args[1].toDouble(&valid) : 0;
    const int percent = valid && args.size() == 4 ? args[3].toInt(&valid) : 0;
    if (!valid || hz <= 0)
        fail(QStringLiteral("usage: stretch_pitch HZ RECORDING [SPEED]"));

    Pcm source;
    QString error;
    if (!decodeStraight(args[2], &source, &error))
        fail(QStringLiteral("%1: %2").arg(args[2], error));
    const Pcm played = percent > 0 ? playAt(args[2], percent) : source;
    if (played.rate <= 0 || played.frames() == 0)
        fail(QStringLiteral("nothing was played"));

    const qint64 window = qint64(kWindowS * played.rate), edge = qint64(kEdgeS * played.rate);
    std::vector<double> cents, frequencies;
    for (qint64 at = edge; at + window <= played.frames() - edge; at += window) {
        const double f = peakFrequency(played, at, window, hz);
        frequencies.push_back(f);
        cents.push_back(1200 * std::log2(f / hz));
    }
    if (cents.empty())
        fail(QStringLiteral("the recording is too short to measure"));
    const Summary c = Summary::of(cents), f = Summary::of(frequencies);
    auto tidy = [](double x) { return std::abs(x) < 0.005 ? 0.0 : x; }; // no "-0.00"
    const qint64 expected = percent > 0 ? TimeStretch::outputFrames(source.frames(), percent) : source.frames();
    const QString speed = percent > 0 ? QString::number(percent) : QStringLiteral("as-recorded");
    std::printf("%s at %s: %.3f Hz (%.3f..%.3f) over %d windows of %.0f ms\n", qPrintable(args[2]), qPrintable(speed),
                f.median, f.min, f.max, f.count, kWindowS * 1000);
    std::printf("summary speed=%s hz_median=%.3f cents_median=%+.2f cents_min=%+.2f cents_max=%+.2f windows=%d "
                "frames=%lld expected_frames=%lld\n",
                qPrintable(speed), f.median, tidy(c.median), tidy(c.min),
                tidy(c.max), c.count, played.frames(), expected);
    return 0;
}
