// Open latency: from Decoder::openFile (and a seek to POSITION_MS) to the
// first frame in hand, as when the learner opens a recording at a mark.
// Also notes when the recording's length became exact (for an mp3 or a
// RealAudio file: when the background scan of its packets completed).
//
//   open_latency RECORDING POSITION_MS [RUNS]
//
// One run first that is not counted, so that every counted run finds the
// file in the page cache and FFmpeg initialised, as a second open in the program does.
#include "AudioFormat.h"
#include "Decoder.h"
#include "Summary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

struct Run {
    double open = 0;
    double seek = 0;
    double read = 0;
    double total = 0;
    double exactLength = 0;
};

double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

Run openOnce(const QString& path, qint64 positionMs)
{
    Run run;
    QString error;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<Decoder> decoder = Decoder::openFile(path, &error);
    if (!decoder) {
        std::fprintf(stderr, "open_latency: %s\n", qPrintable(error));
        std::exit(1);
    }
    run.open = msSince(timer);
    if (positionMs > 0 && !decoder->seek(decoder->format().frameOf(positionMs))) {
        std::fprintf(stderr, "open_latency: cannot seek to %lld ms\n", positionMs);
        std::exit(1);
    }
    run.seek = msSince(timer) - run.open;
    qint16 frame[2];
    if (decoder->read(frame, 1) != 1) {
        std::fprintf(stderr, "open_latency: no frame at %lld ms\n", positionMs);
        std::exit(1);
    }
    run.total = msSince(timer);
    run.read = run.total - run.open - run.seek;
    while (!decoder->isLengthExact())
        QThread::usleep(100);
    run.exactLength = msSince(timer);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: open_latency RECORDING POSITION_MS [RUNS]\n");
        return 1;
    }
    const qint64 positionMs = args[2].toLongLong();
    const int runs = args.size() > 3 ? args[3].toInt() : 9;

    openOnce(args[1], positionMs);
    std::vector<double> open, seek, read, total, exact;
    for (int i = 0; i < runs; ++i) {
        const Run r = openOnce(args[1], positionMs);
        std::printf("run %d: first frame after %.3f ms (open %.3f, seek %.3f, read %.3f); length exact after %.1f ms\n",
                    i + 1, r.total, r.open, r.seek, r.read, r.exactLength);
        open.push_back(r.open);
        seek.push_back(r.seek);
        read.push_back(r.read);
        total.push_back(r.total);
        exact.push_back(r.exactLength);
    }
    const Summary t = Summary::of(total);
    std::printf("summary median_ms=%.3f min_ms=%.3f max_ms=%.3f open_ms=%.3f seek_ms=%.3f read_ms=%.3f "
                "length_exact_ms=%.1f\n",
                t.median, t.min, t.max, Summary::of(open).median, Summary::of(seek).median,
                Summary::of(read).median, Summary::of(exact).median);
    return 0;
}
