// Says where each stretch of a sink's recording (with_sound_server --record)
// comes from in the recordings that were played, which must be white noise
// (scripts/bench.sh makes such material): one line a stretch, in the order
// heard, with the silences between.
//
//   heard_in RECORDING.raw SOURCE [SOURCE ...]
#include "HeardRuns.h"
#include "PlayedSources.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kRate = 44100;

double ms(qint64 frames) { return double(frames) * 1000.0 / kRate; }
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: heard_in RECORDING.raw SOURCE [SOURCE ...]\n");
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "heard_in: cannot read %s\n", qPrintable(args.first()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    std::vector<qint16> recording(size_t(bytes.size()) / sizeof(qint16));
    std::memcpy(recording.data(), bytes.constData(), recording.size() * sizeof(qint16));

    // The sources one after another, so that one search finds any of them.
    std::vector<qint16> laidOut;
    std::vector<qint64> starts;
    try {
        for (const QString& path : args.mid(1)) {
            starts.push_back(qint64(laidOut.size() / 2));
            const std::vector<qint16> source = PlayedSources::ours(path);
            laidOut.insert(laidOut.end(), source.begin(), source.end());
        }
    } catch (const PlayedSources::BenchFailure& failure) {
        std::fprintf(stderr, "heard_in: %s\n", qPrintable(failure.what));
        return 1;
    }
    starts.push_back(qint64(laidOut.size() / 2));

    for (const HeardRuns::Run& run : HeardRuns::locate(recording, laidOut, 2)) {
        if (run.sourceFrame < 0) {
            std::printf("%10.1f ms  %9.1f ms long  %s\n", ms(run.at), ms(run.frames),
                        run.sourceFrame == HeardRuns::Silence ? "silence" : "sound found in no source");
            continue;
        }
        // A stretch that runs on from one source into the next is the one
        // followed by the other without a gap: a line for each.
        qint64 at = run.at;
        qint64 source = run.sourceFrame;
        const qint64 end = run.sourceFrame + run.frames;
        while (source < end) {
            size_t i = 0;
            while (starts[i + 1] <= source)
                ++i;
            const qint64 upTo = std::min(end, starts[i + 1]);
            std::printf("%10.1f ms  %9.1f ms long  %s %.3f..%.3f ms%s\n", ms(at), ms(upTo - source),
                        qPrintable(QFileInfo(args.at(int(i) + 1)).fileName()), ms(source - starts[i]),
                        ms(upTo - starts[i]), upTo == starts[i + 1] ? " (its end)" : "");
            at += upTo - source;
            source = upTo;
        }
    }
    return 0;
}
