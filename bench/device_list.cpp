// A voice list as a listener hears it, through a private sound server
// (PulseAudio, or PipeWire's PulseAudio server with VOREL_SOUND_SERVER=pipewire)
// whose pipe sink records every sample played: three recordings of white
// noise (2.3, 1.7 and 2.9 s, so that no end falls on a cycle of the server)
// played one after the other, and the silence heard between them.
//
//   device_list ours|mpv wav|mp3 [ROUNDS]
//
// ours: the main window opens the list from its File menu, as a learner
// does, on the real sound device. mpv: the three files as its playlist
// (--ao=pulse, output in the sink's own s16 44100 stereo). Each round plays
// the whole list; the silence between one recording's last sample and the
// next one's first is located in the recording. PipeWire's sink writes
// nothing while no stream plays, so a player that stops its stream between
// files is heard there with less silence than it leaves.
#include "DeviceBenchCommand.h"
#include "Fixtures.h"
#include "GbLineFile.h"
#include "HeardRuns.h"
#include "KeyedWindow.h"
#include "PlayedSources.h"
#include "SoundServer.h"
#include "Summary.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using PlayedSources::BenchFailure;
constexpr int kRate = 44100;
const double kSeconds[] = {2.3, 1.7, 2.9};

[[noreturn]] void fail(const QString& what)
{
    throw BenchFailure{what};
}

void playOurs(const QString& list, const QStringList& files)
{
    KeyedWindow keyed;
    if (!keyed.playList(list, files.last(), 20000))
        fail(QStringLiteral("the list did not reach its end"));
    if (!keyed.rig.dialogs.messages.isEmpty())
        fail(keyed.rig.dialogs.messages[0].text);
}

void playMpv(const QStringList& files)
{
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mpv.start(QStringLiteral("mpv"), PlayedSources::kMpvFormat + QStringList{"--ao=pulse"} + files);
    if (!mpv.waitForFinished(30000) || mpv.exitCode() != 0)
        fail(QStringLiteral("mpv did not play the list"));
}

} // namespace

int run(int argc, char* argv[])
{
    const DeviceBenchCommand command = readDeviceBenchCommand(argc, argv, "device_list", "ROUNDS", 5);
    const bool ours = command.ours;
    const QString kind = command.kind;
    const int rounds = command.count;

    // The three recordings laid end to end with unplayed noise between them,
    // as each player decodes them: a run found there names its recording.
    QTemporaryDir media;
    QStringList files;
    std::vector<qint16> laidOut;
    std::vector<qint64> starts, lengths;
    const std::vector<qint16> spacer = Fixtures::whiteNoise(kRate / 10, 2, 99);
    for (int i = 0; i < 3; ++i) {
        const QString wav = media.filePath(QStringLiteral("noise%1.wav").arg(i + 1));
        if (!Fixtures::writeWav(wav, kRate, 2, Fixtures::whiteNoise(qint64(kRate * kSeconds[i]), 2, unsigned(41 + i))))
            fail(QStringLiteral("cannot write %1").arg(wav));
        QString file = wav;
        if (kind == "mp3") {
            file = media.filePath(QStringLiteral("noise%1.mp3").arg(i + 1));
            if (!Fixtures::encode(wav, file, {"-b:a", "128k"}))
                fail(QStringLiteral("ffmpeg could not make the mp3"));
        }
        files << file;
        const std::vector<qint16> decoded = ours ? PlayedSources::ours(file) : PlayedSources::mpv(file, media.filePath("mpv.raw"));
        starts.push_back(qint64(laidOut.size() / 2));
        lengths.push_back(qint64(decoded.size() / 2));
        laidOut.insert(laidOut.end(), decoded.begin(), decoded.end());
        laidOut.insert(laidOut.end(), spacer.begin(), spacer.end());
    }
    const QString list = media.filePath(QStringLiteral("three.lst"));
    if (!GbLineFile::writeGbLines(list, files, nullptr))
        fail(QStringLiteral("cannot write the list"));

    SoundServer server;
    QString error;
    if (!server.start(SoundServer::Sink::Pipe, kRate, 2, &error))
        fail(error);
    QThread::msleep(300);
    std::vector<double> gaps;
    int whole = 0;
    for (int round = 0; round < rounds; ++round) {
        const qint64 firstFrame = server.frames();
        if (ours)
            playOurs(list, files);
        else
            playMpv(files);
        QThread::msleep(300);
        std::vector<HeardRuns::Run> heard;
        for (const HeardRuns::Run& run : HeardRuns::locate(server.samples(firstFrame), laidOut, 2))
            if (run.sourceFrame >= 0)
                heard.push_back(run);
        // Each recording once, whole (ours from 1 ms on the wave side, as a
        // single recording plays: the first whole frame at or after 1 ms).
        bool complete = heard.size() == 3;
        for (size_t i = 0; complete && i < 3; ++i)
            complete = heard[i].sourceFrame >= starts[i] && heard[i].sourceFrame <= starts[i] + kRate / 1000 + 1
                       && heard[i].sourceFrame + heard[i].frames == starts[i] + lengths[i];
        whole += complete;
        for (size_t i = 1; complete && i < 3; ++i)
            gaps.push_back(double(heard[i].at - heard[i - 1].at - heard[i - 1].frames) * 1000.0 / kRate);
        std::printf("round %d: %s\n", round + 1, complete ? "each recording whole, in order" : "not each recording whole");
    }
    QStringList shown;
    for (double g : gaps)
        shown << QString::number(g, 'f', 1);
    std::printf("silence between recordings, ms: %s\n", qPrintable(shown.join(' ')));
    const Summary gap = Summary::of(gaps);
    std::printf("summary player=%s kind=%s server=%s rounds=%d whole=%d gaps=%d gap_median_ms=%.1f gap_min_ms=%.1f "
                "gap_worst_ms=%.1f\n",
                argv[1], qPrintable(kind), SoundServer::name(server.kind()), rounds, whole, gap.count, gap.median,
                gap.min, gap.max);
    return whole == rounds ? 0 : 1;
}

int main(int argc, char* argv[])
{
    try {
        return run(argc, argv);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "device_list: %s\n", qPrintable(failure.what));
        return 1;
    }
}
