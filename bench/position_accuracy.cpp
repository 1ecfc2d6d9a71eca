// Position accuracy: while a recording plays into a capture that consumes it
// in real time, the GUI thread reads Playback::position() every 2 ms and
// compares it with the frame the capture is consuming at that moment, the
// frame the listener is hearing.
//
//   position_accuracy RECORDING SECONDS
#include "CaptureOutput.h"
#include "Decoder.h"
#include "Playback.h"
#include "Summary.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: position_accuracy RECORDING SECONDS\n");
        return 1;
    }
    QString error;
    std::shared_ptr<Decoder> decoder = Decoder::openFile(args[1], &error);
    if (!decoder) {
        std::fprintf(stderr, "position_accuracy: %s\n", qPrintable(error));
        return 1;
    }
    const int rate = decoder->format().sampleRate;
    auto recording = std::make_shared<CaptureRecording>();
    Playback playback(std::make_unique<CaptureOutput>(CaptureOutput::RealTime, recording));
    playback.load(decoder);
    playback.play(0);

    std::vector<double> differences; // ms, position minus what was heard
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (playback.state() != Playback::State::Playing)
            return;
        const qint64 position = playback.position();
        const qint64 heard = recording->framesHeardNow();
        differences.push_back((position - heard) * 1000.0 / rate);
    });
    sampler.start(2);
    QTimer::singleShot(int(args[2].toDouble() * 1000), Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    playback.stop();

    std::vector<double> magnitudes;
    for (double d : differences)
        magnitudes.push_back(std::abs(d));
    const Summary s = Summary::of(differences);
    const Summary a = Summary::of(magnitudes);
    std::printf("summary samples=%d median_abs_ms=%.2f worst_abs_ms=%.2f signed_median_ms=%.2f signed_min_ms=%.2f "
                "signed_max_ms=%.2f\n",
                s.count, a.median, a.max, s.median, s.min, s.max);
    return 0;
}
