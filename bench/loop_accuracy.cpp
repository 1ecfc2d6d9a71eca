// Loop accuracy: plays a stretch From..To several times over and finds each
// pass in what was played. Each pass should start and end on the exact frame
// of its marks and be bit for bit what a straight decode gives there.
//
//   loop_accuracy play  RECORDING FROM_MS TO_MS PASSES [SOURCE.wav]
//       loops through the wave device into a capture that takes sound as fast as fed
//   loop_accuracy check LOOPED.wav STRAIGHT.wav FROM_MS TO_MS PASSES [SOURCE.wav]
//       the same findings for a loop another player wrote to a file, against
//       that player's own straight decode
//
// With SOURCE.wav (the recording the others were made from) the straight
// decode is first located in it, so that errors count against the source's marks.
#include "AudioFormat.h"
#include "CaptureOutput.h"
#include "LoopPasses.h"
#include "Pcm.h"
#include "WaveDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

void fail(const QString& what)
{
    std::fprintf(stderr, "loop_accuracy: %s\n", qPrintable(what));
    std::exit(1);
}

// Plays [fromMs, toMs) `passes` times the way the repeat loop does: "play",
// then wait for Position to read To, then "play" again.
Pcm playLoop(const QString& path, qint64 fromMs, qint64 toMs, int passes)
{
    auto recording = std::make_shared<CaptureRecording>();
    WaveDevice device(std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, recording));
    device.setFileName(path);
    device.open();
    if (!device.isOpen())
        fail(QStringLiteral("cannot open %1: %2").arg(path, device.errorText()));
    for (int pass = 0; pass < passes; ++pass) {
        device.setFrom(fromMs);
        device.setTo(toMs);
        device.play();
        QElapsedTimer waited;
        waited.start();
        while (device.Position() != toMs) {
            if (waited.elapsed() > 10000)
                fail(QStringLiteral("pass %1 never reached To (position %2)").arg(pass + 1).arg(device.Position()));
            QCoreApplication::processEvents();
            QThread::usleep(100);
        }
    }
    device.close();
    return capturedPcm(*recording);
}

QString signedRange(qint64 lo, qint64 hi)
{
    return QString::asprintf("%+lld..%+lld", lo, hi);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool play = args.size() >= 6 && args[1] == "play";
    const bool check = args.size() >= 7 && args[1] == "check";
    if (!play && !check)
        fail(QStringLiteral("usage: loop_accuracy play RECORDING FROM_MS TO_MS PASSES [SOURCE.wav]\n"
                            "       loop_accuracy check LOOPED.wav STRAIGHT.wav FROM_MS TO_MS PASSES [SOURCE.wav]"));
    const int m = play ? 3 : 4; // where the marks are
    const qint64 fromMs = args[m].toLongLong();
    const qint64 toMs = args[m + 1].toLongLong();
    const int passes = args[m + 2].toInt();
    const QString sourcePath = args.size() > m + 3 ? args[m + 3] : QString();

    QString error;
    Pcm straight;
    Pcm looped;
    if (play) {
        if (!decodeStraight(args[2], &straight, &error))
            fail(QStringLiteral("straight decode of %1: %2").arg(args[2], error));
        looped = playLoop(args[2], fromMs, toMs, passes);
    } else {
        if (!readWav(args[2], &looped, &error) || !readWav(args[3], &straight, &error))
            fail(error);
    }
    if (looped.rate != straight.rate || looped.channels != straight.channels)
        fail(QStringLiteral("the loop is %1 Hz x%2, the straight decode %3 Hz x%4")
                 .arg(looped.rate).arg(looped.channels).arg(straight.rate).arg(straight.channels));

    // Where the straight decode sits on the source's timeline.
    qint64 offset = 0;
    QString timeline = QStringLiteral("n/a");
    if (!sourcePath.isEmpty()) {
        Pcm source;
        if (!readWav(sourcePath, &source, &error))
            fail(error);
        if (source.rate == straight.rate && source.channels == straight.channels) {
            offset = timelineOffset(straight, source, std::min<qint64>(straight.frames() / 2, 10 * source.rate), 4096);
            timeline = QString::asprintf("offset=%+lld length=%+lld identical=%s", offset,
                                         straight.frames() - source.frames(),
                                         straight.samples == source.samples ? "yes" : "no");
        }
    }

    const AudioFormat format{straight.rate, straight.channels};
    const qint64 from = format.frameOf(fromMs);
    const qint64 to = format.frameOf(toMs);
    const std::vector<LoopPass> found = findLoopPasses(looped, straight, from, to);

    std::printf("stretch %lld..%lld ms = frames %lld..%lld at %d Hz; straight decode vs source: %s\n",
                fromMs, toMs, from, to, straight.rate, qPrintable(timeline));
    qint64 firstLo = 0, firstHi = 0, lastLo = 0, lastHi = 0, extraMax = 0, silentMax = 0;
    int identical = 0;
    const int counted = std::min<int>(passes, int(found.size()));
    for (int i = 0; i < counted; ++i) {
        const LoopPass& p = found[size_t(i)];
        const qint64 firstError = p.first + offset - from;
        const qint64 lastError = p.end + offset - to;
        const bool same = p.first == from && p.end == to && p.extra == 0;
        identical += same;
        if (i == 0) {
            firstLo = firstHi = firstError;
            lastLo = lastHi = lastError;
        }
        firstLo = std::min(firstLo, firstError);
        firstHi = std::max(firstHi, firstError);
        lastLo = std::min(lastLo, lastError);
        lastHi = std::max(lastHi, lastError);
        extraMax = std::max(extraMax, p.extra);
        silentMax = std::max(silentMax, p.silent);
        std::printf("pass %2d at frame %8lld: first sample %+lld, last sample %+lld, "
                    "%lld frames before it (%.1f ms, %.1f ms of it silent), %s\n",
                    i + 1, p.at, firstError, lastError, p.extra, p.extra * 1000.0 / straight.rate,
                    p.silent * 1000.0 / straight.rate, same ? "bit-identical" : "differs");
    }
    qint64 trailing = looped.frames();
    if (counted > 0) {
        const LoopPass& last = found[size_t(counted - 1)];
        trailing -= last.at + last.end - last.first;
    }
    std::printf("summary found=%d/%d first=%s last=%s extra_max_ms=%.1f silent_max_ms=%.1f identical=%d/%d "
                "trailing=%lld\n",
                counted, passes, qPrintable(signedRange(firstLo, firstHi)), qPrintable(signedRange(lastLo, lastHi)),
                extraMax * 1000.0 / straight.rate, silentMax * 1000.0 / straight.rate, identical, passes, trailing);
    return 0;
}
