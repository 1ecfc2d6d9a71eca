// The repeat as a listener hears it, through a private sound server
// (PulseAudio, or PipeWire's PulseAudio server with VOREL_SOUND_SERVER=pipewire)
// whose pipe sink records every sample played (stereo, 44100 Hz), on white
// noise written for the run (40 s; the mp3 made from it with ffmpeg at
// 128 kbps), so that every heard stretch can be found in its source: for our
// side our decoder's straight decode, for mpv mpv's own.
//
//   device_repeat ours|mpv wav|mp3 [PRESSES [SPEED]]
//
// ours: the main window on the real sound device, driven by keys as a learner
// drives it (every command logged with the engine's fields after it). mpv: the
// same material in mpv (--ao=pulse, output forced to the sink's own s16 44100
// stereo), driven over its JSON IPC: its A-B loop set the way its `l` key
// sets it, the `ab-loop` command placing B at mpv's own position of the
// moment; leaving seeks to B (exactly) and makes it the next A, as ours plays
// on from the mark.
//
// Each press (10 by default) enters the loop of the stretch since the last
// mark, lets it turn twice, leaves it 40% into the third pass, and plays on
// 1.0 s, then 63 ms longer at each press, before the next: the marks fall at
// every phase of any tick. From the recording it reports
//  - space to the first looped sample: from the press to the moment the
//    first sound of the first pass is heard, and to its first sample that is
//    the source's (a player that fades in after a seek has the two apart);
//  - the seam between passes: the silence (zero samples) heard, the time
//    from the last exact sample of a pass to the first of the next, and how
//    far the pass before it ran past the mark;
//  - the mark against the sample heard at the press (mark minus heard).
// Our side is also checked whole by RepeatWitness (every run of sound where
// the engine's state puts it); its faults are counted on the summary line.
//
// SPEED (ours only; 100 by default) is the listening speed in hundredths,
// set on the engine before the recording is opened. Stretched sound is found
// nowhere in the recording: each pass is stretched here as the audio thread
// stretches it, a segment of its own from the start of the stretch to the
// mark, and the recording is located in those passes instead. The faster
// engine gives them bit for bit; the finer one gives the first pass after a
// press a little otherwise (starting again after a play cut short, it keeps
// something of it), so the first pass of each press is found by likeness:
// the first place from just before the press on where the sound is like the
// pass's first 10 ms (normalized cross-correlation), which for the faster
// engine is where it is exact. The seams are measured on the passes found
// exactly; the mark against the sample heard at the press is not measured
// (what plays before the press is stretched too), nor is the witness run.
//
// At any speed, silences after which the sound goes on exactly where it
// stopped (sound broken off and taken up again) are counted.
#include "AudioFormat.h"
#include "Decoder.h"
#include "DeviceBenchCommand.h"
#include "Fixtures.h"
#include "HeardRuns.h"
#include "KeyedWindow.h"
#include "PlayedSources.h"
#include "RepeatWitness.h"
#include "SoundServer.h"
#include "Summary.h"
#include "TimeStretch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

using Clock = SoundServer::Clock;
using HeardRuns::Run;

constexpr int kRate = 44100;
constexpr int kLengthS = 40;
constexpr int kSeams = 2;
constexpr int kFirstPlayMs = 1500;
constexpr int kStretchMs = 1000;
constexpr int kStretchStepMs = 63;
// A pass may begin this far after its start frame (a player that fades in
// after a seek is exact only some way in) or a few frames before it.
constexpr qint64 kStartLate = kRate / 10;
constexpr qint64 kStartEarly = 4;
// Stretched, the first pass is taken to be heard where the sound is at
// least this like its start (white noise unlike it scores below 0.2).
constexpr double kLeastLikeness = 0.5;

// Thrown to end the run: the players and the sound server are stopped on the way out.
using Failure = PlayedSources::BenchFailure;
using PlayedSources::kMpvFormat;

[[noreturn]] void fail(const QString& what)
{
    throw Failure{what};
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double framesToMs(double frames)
{
    return frames * 1000.0 / kRate;
}

// One press into the loop and the press out of it.
struct Loop {
    Clock::time_point pressIn;
    Clock::time_point pressOut;
    qint64 startFrame = 0; // where each pass should start
    double markFrame = 0;  // where each pass should end: the mark
};

struct Figures {
    std::vector<double> enterHeard;    // press to the first sound of the first pass
    std::vector<double> enterCorrect;  // press to its first sample equal to the source's
    std::vector<double> startOffset;   // the first correct sample minus the pass start, ms
    std::vector<double> seamSilence;   // zero samples between two passes
    std::vector<double> seamInexact;   // from a pass's last correct sample to the next one's first
    std::vector<double> pastMark;      // how far a pass ran past the mark before the next
    std::vector<double> markError;     // mark minus the sample heard at the press
    int loops = 0;
    int missed = 0; // presses whose first pass was never heard
    qint64 foreignFrames = 0;
    std::vector<double> holes; // silences after which the sound goes on where it stopped
    std::vector<double> likeness; // stretched: how closely the first pass heard matches it
};

// Slower or faster: what was heard and the passes stretched here, which the
// runs are located in (so that everything heard outside them is foreign sound).
struct Stretched {
    const std::vector<qint16>& heard;
    const std::vector<qint16>& passes;
};

// The first frame in `heard`, from `from` to `to`, from which the next
// `frames` frames are like `reference` (normalized cross-correlation, both
// channels, at least `least`): the best match within `frames` of the first
// one that is. Gives the frame and the likeness (1: equal but for their
// level), or -1 and the best likeness found.
std::pair<qint64, double> firstLike(const std::vector<qint16>& heard, qint64 from, qint64 to, const qint16* reference,
                                    qint64 frames, double least)
{
    const size_t n = size_t(frames) * 2;
    double referenceEnergy = 0;
    for (size_t i = 0; i < n; ++i)
        referenceEnergy += double(reference[i]) * reference[i];
    from = std::max<qint64>(0, from);
    to = std::min(to, qint64(heard.size()) / 2 - frames);
    std::pair<qint64, double> best{-1, 0};
    double bestBelow = 0;
    for (qint64 at = from; at <= to && (best.first < 0 || at < best.first + frames); ++at) {
        const qint16* x = heard.data() + at * 2;
        double product = 0, energy = 0;
        for (size_t i = 0; i < n; ++i) {
            product += double(x[i]) * reference[i];
            energy += double(x[i]) * x[i];
        }
        const double likeness = energy > 0 ? product / std::sqrt(energy * referenceEnergy) : 0;
        if (likeness >= least && likeness > best.second)
            best = {at, likeness};
        bestBelow = std::max(bestBelow, likeness);
    }
    return best.first >= 0 ? best : std::pair<qint64, double>{-1, bestBelow};
}

// What the recording (runs located from sink frame `firstFrame` on) says of `loops`.
Figures analyse(const std::vector<Run>& runs, qint64 firstFrame, const SoundServer& server,
                const std::vector<Loop>& loops, const std::optional<Stretched>& stretched)
{
    Figures f;
    auto heardAt = [&](qint64 recordingFrame) { return server.timeHeard(firstFrame + recordingFrame); };
    // The source frame heard at `t`; in a short silence, the last one before it.
    auto sourceHeardAt = [&](Clock::time_point t) -> qint64 {
        const qint64 frame = server.frameHeardAt(t) - firstFrame;
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            if (it->at > frame)
                continue;
            if (it->sourceFrame >= 0)
                return it->sourceFrame + std::min(frame - it->at, it->frames - 1);
            if (frame - it->at > kRate / 50)
                return -1;
        }
        return -1;
    };
    for (const Run& r : runs)
        if (r.sourceFrame == HeardRuns::Foreign)
            f.foreignFrames += r.frames;
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        const Run &before = runs[i - 1], &after = runs[i + 1];
        if (runs[i].sourceFrame == HeardRuns::Silence && before.sourceFrame >= 0
            && after.sourceFrame == before.sourceFrame + before.frames)
            f.holes.push_back(framesToMs(double(runs[i].frames)));
    }

    for (const Loop& loop : loops) {
        ++f.loops;
        // The mark against the press: the sample heard just before it, counted
        // on to the press (a jump can follow the press within a millisecond or two).
        if (const qint64 before = stretched ? -1 : sourceHeardAt(loop.pressIn - std::chrono::milliseconds(3)); before >= 0)
            f.markError.push_back(framesToMs(loop.markFrame - double(before + 3 * kRate / 1000)));

        // The passes: runs that jump to the start, heard between the two
        // presses. A pass that is inexact at first can be found there more
        // than once, in pieces: its first piece stands for it.
        std::vector<size_t> passes;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run& r = runs[i];
            if (r.sourceFrame < 0 || r.sourceFrame < loop.startFrame - kStartEarly
                || r.sourceFrame > loop.startFrame + kStartLate)
                continue;
            const Clock::time_point t = heardAt(r.at);
            if (t < loop.pressIn || t > loop.pressOut)
                continue;
            if (!passes.empty() && r.at - runs[passes.back()].at < 2 * kStartLate)
                continue;
            passes.push_back(i);
        }
        if (stretched) {
            // A stretcher that was cut short and begins again (the finer
            // engine) does not give a pass bit for bit what a fresh one
            // gives, though it is the same sound: the first pass is found
            // by its likeness instead, its first 10 ms searched for from
            // just before the press to a second after it.
            const qint64 frames = kRate / 100;
            const auto [at, likeness] = firstLike(
                stretched->heard, server.frameHeardAt(loop.pressIn - std::chrono::milliseconds(20)) - firstFrame,
                server.frameHeardAt(loop.pressIn + std::chrono::seconds(1)) - firstFrame,
                stretched->passes.data() + loop.startFrame * 2, frames, kLeastLikeness);
            if (at < 0) {
                ++f.missed;
                continue;
            }
            f.likeness.push_back(likeness);
            f.enterHeard.push_back(ms(heardAt(at) - loop.pressIn));
            f.enterCorrect.push_back(f.enterHeard.back());
        } else if (passes.empty()) {
            ++f.missed;
            continue;
        }
        // A pass is heard from the sound just before its first correct sample
        // (a fade-in is found nowhere in the source; stretched, neither is
        // the sound before the pass).
        auto onset = [&](size_t i) {
            while (!stretched && i > 0 && runs[i - 1].sourceFrame == HeardRuns::Foreign)
                --i;
            return i;
        };
        if (!stretched) {
            const size_t first = passes.front();
            f.enterHeard.push_back(ms(heardAt(runs[onset(first)].at) - loop.pressIn));
            f.enterCorrect.push_back(ms(heardAt(runs[first].at) - loop.pressIn));
            f.startOffset.push_back(framesToMs(double(runs[first].sourceFrame - loop.startFrame)));
        }
        for (size_t k = 1; k < passes.size(); ++k) {
            qint64 i = qint64(onset(passes[k])) - 1;
            qint64 silent = 0;
            while (i >= 0 && runs[size_t(i)].sourceFrame == HeardRuns::Silence)
                silent += runs[size_t(i--)].frames;
            f.seamSilence.push_back(framesToMs(double(silent)));
            // The last correct sample of the pass before it.
            while (i >= 0 && runs[size_t(i)].sourceFrame < 0)
                --i;
            if (i >= 0 && qint64(i) > qint64(passes[k - 1]) - 1) {
                const Run& r = runs[size_t(i)];
                f.pastMark.push_back(framesToMs(double(r.sourceFrame + r.frames) - loop.markFrame));
                f.seamInexact.push_back(framesToMs(double(runs[passes[k]].at - r.at - r.frames)));
            }
        }
    }
    return f;
}

// Our side: the window, keys, and the engine's log of what each press did.
std::vector<Loop> driveOurs(const QString& file, int presses, int speed, std::vector<PlayerAction>& actions,
                            QString& messages)
{
    KeyedWindow keyed;
    Engine& engine = keyed.engine;
    auto position = [&] { return keyed.position(); };
    engine.SetSpeed(speed);
    keyed.open(file);
    if (!keyed.waitFor([&] { return position() >= kFirstPlayMs; }, 5000))
        fail(QStringLiteral("%1 never played").arg(file));
    for (int i = 0; i < presses; ++i) {
        keyed.press(Qt::Key_Space);
        if (engine.repeatState() != Engine::RepeatState::Repeating)
            fail(QStringLiteral("press %1 did not enter the loop").arg(i + 1));
        const double start = engine.segmentStart(), mark = engine.segmentEnd();
        // Back in the first half of the stretch: a pass has begun. (At the
        // end of a wave pass the position can read a little short of the mark.)
        auto begun = [&] { return position() >= 0 && position() < (start + mark) / 2; };
        // The jump back to the start (the stream player reports it once its seek is done), then the seams.
        if (!keyed.waitFor(begun, 5000))
            fail(QStringLiteral("press %1: play did not go back to the start").arg(i + 1));
        // A seam: into the second half of the stretch, then back in the
        // first (a pass ends on its mark, so the position never reads it).
        for (int s = 0; s < kSeams; ++s) {
            if (!keyed.waitFor([&] { return position() >= (start + mark) / 2; }, 10000) || !keyed.waitFor(begun, 5000))
                fail(QStringLiteral("press %1: the loop did not turn").arg(i + 1));
        }
        keyed.waitFor([&] { return position() >= start + 0.4 * (mark - start); }, 5000);
        keyed.press(Qt::Key_Space);
        if (engine.repeatState() != Engine::RepeatState::PlayingOn)
            fail(QStringLiteral("press %1: the second press did not leave the loop").arg(i + 1));
        QTest::qWait(kStretchMs + kStretchStepMs * (i % 10));
    }
    keyed.press(Qt::Key_X, Qt::AltModifier);
    QTest::qWait(300);
    actions = keyed.actions;
    for (const auto& shown : keyed.rig.dialogs.messages)
        messages += shown.text + QLatin1Char('\n');

    const AudioFormat format{kRate, 2};
    std::vector<Loop> loops;
    for (size_t i = 0; i < actions.size(); ++i) {
        const PlayerAction& a = actions[i];
        if (a.command != PlayerButton::Repeat || a.repeatBefore != Engine::RepeatState::PlayingOn
            || a.repeatAfter != Engine::RepeatState::Repeating)
            continue;
        Loop loop;
        loop.pressIn = a.pressed;
        loop.pressOut = i + 1 < actions.size() ? actions[i + 1].pressed : Clock::now();
        loop.startFrame = format.frameOf(qint64(a.segmentStart));
        loop.markFrame = double(format.frameOf(qint64(a.segmentEnd)));
        loops.push_back(loop);
    }
    return loops;
}

// mpv over its JSON IPC, one request at a time.
class Mpv {
public:
    Mpv(const QString& file, const QString& socketPath)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("mpv"), kMpvFormat + QStringList{"--ao=pulse", "--keep-open=yes",
                                                                         "--input-ipc-server=" + socketPath, file});
        if (!m_process.waitForStarted())
            fail(QStringLiteral("cannot start mpv"));
        QElapsedTimer connecting;
        connecting.start();
        while (!m_socket.waitForConnected(0)) {
            m_socket.connectToServer(socketPath);
            if (m_socket.waitForConnected(100))
                break;
            if (connecting.elapsed() > 5000)
                fail(QStringLiteral("mpv never opened its IPC socket"));
            QThread::msleep(10);
        }
    }
    ~Mpv()
    {
        if (m_socket.state() == QLocalSocket::ConnectedState)
            send({"quit"});
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }

    // Sends a command without waiting for its reply.
    int send(const QJsonArray& command)
    {
        const int id = ++m_lastId;
        m_socket.write(QJsonDocument(QJsonObject{{"command", command}, {"request_id", id}}).toJson(QJsonDocument::Compact)
                       + '\n');
        m_socket.flush();
        return id;
    }
    // The reply's data; a reply that reports an error fails the run, unless
    // `tolerant`, when it gives an undefined value.
    QJsonValue request(const QJsonArray& command, bool tolerant = false)
    {
        const int id = send(command);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            while (m_socket.canReadLine()) {
                const QJsonObject message = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (message.value("event").toString() == "playback-restart")
                    ++m_restarts;
                if (message.value("request_id").toInt() != id)
                    continue;
                if (message.value("error").toString() != "success") {
                    if (tolerant)
                        return QJsonValue(QJsonValue::Undefined);
                    fail(QStringLiteral("mpv: %1 for %2")
                             .arg(message.value("error").toString(), QString::fromUtf8(QJsonDocument(command).toJson())));
                }
                return message.value("data");
            }
            m_socket.waitForReadyRead(5);
        }
        fail(QStringLiteral("mpv did not answer"));
    }
    // mpv's position in seconds; -1 while it has none (the file still opening).
    double timePos() { return request({"get_property", "time-pos"}, true).toDouble(-1); }
    int restarts() const { return m_restarts; }

private:
    QProcess m_process;
    QLocalSocket m_socket;
    int m_lastId = 0;
    int m_restarts = 0;
};

std::vector<Loop> driveMpv(const QString& file, const QString& socketPath, int presses)
{
    Mpv mpv(file, socketPath);
    QElapsedTimer timer;
    timer.start();
    while (mpv.timePos() < kFirstPlayMs / 1000.0) {
        if (timer.elapsed() > 10000)
            fail(QStringLiteral("mpv never played %1").arg(file));
        QThread::msleep(5);
    }
    // As ours, the first stretch starts at 1 ms.
    double a = 0.001;
    mpv.request({"set_property", "ab-loop-a", a});
    std::vector<Loop> loops;
    for (int i = 0; i < presses; ++i) {
        Loop loop;
        loop.pressIn = Clock::now();
        mpv.request({"ab-loop"});
        const double b = mpv.request({"get_property", "ab-loop-b"}).toDouble(-1);
        if (b < 0)
            fail(QStringLiteral("press %1: mpv set no B point").arg(i + 1));
        loop.startFrame = qint64(std::llround(a * kRate));
        loop.markFrame = b * kRate;
        // A turn is the position falling back by half the stretch or more: the
        // first as mpv goes back to A at the press (it is past B by then), and
        // one at each seam. The position falls as mpv's decoder goes back to A;
        // the listener hears the jump a buffer later.
        double last = mpv.timePos();
        int turns = 0;
        timer.restart();
        while (turns < kSeams + 1) {
            const double now = mpv.timePos();
            turns += now < last - (b - a) / 2;
            last = now;
            if (timer.elapsed() > 20000)
                fail(QStringLiteral("press %1: mpv's loop did not turn").arg(i + 1));
            QThread::msleep(3);
        }
        while (mpv.timePos() < a + 0.4 * (b - a))
            QThread::msleep(3);
        loop.pressOut = Clock::now();
        mpv.request({"set_property", "ab-loop-b", "no"});
        mpv.request({"seek", b, "absolute+exact"});
        mpv.request({"set_property", "ab-loop-a", b});
        a = b;
        loops.push_back(loop);
        QThread::msleep(kStretchMs + kStretchStepMs * (i % 10));
    }
    return loops;
}

// One pass as the program plays it at `percent`: the frames [from, to) of
// `source` stretched as a segment of their own.
std::vector<qint16> stretchedPass(const std::vector<qint16>& source, qint64 from, qint64 to, int percent)
{
    TimeStretch stretch(AudioFormat{kRate, 2}, percent);
    stretch.begin();
    stretch.push(source.data() + from * 2, to - from);
    stretch.finish();
    std::vector<qint16> pass(size_t(stretch.available()) * 2);
    stretch.pull(pass.data(), stretch.available());
    return pass;
}

// The passes of `loops` stretched one after another, to locate the
// recording in; each loop's start and mark become its pass's place there.
std::vector<qint16> stretchedPasses(const std::vector<qint16>& source, std::vector<Loop>& loops, int percent)
{
    std::vector<qint16> passes;
    for (Loop& loop : loops) {
        const std::vector<qint16> pass = stretchedPass(source, loop.startFrame, qint64(loop.markFrame), percent);
        loop.startFrame = qint64(passes.size()) / 2;
        loop.markFrame = double(loop.startFrame + qint64(pass.size()) / 2);
        passes.insert(passes.end(), pass.begin(), pass.end());
    }
    return passes;
}

} // namespace

int run(int argc, char* argv[]);

int main(int argc, char* argv[])
{
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "device_repeat: %s\n", qPrintable(failure.what));
        return 1;
    }
}

int run(int argc, char* argv[])
{
    const DeviceBenchCommand command = readDeviceBenchCommand(argc, argv, "device_repeat", "PRESSES [SPEED]", 10);
    const bool ours = command.ours;
    const QString kind = command.kind;
    const int presses = command.count;
    const QStringList args = command.app->arguments();
    const int speed = ours && args.size() > 4 ? args[4].toInt() : 100;
    const bool stretched = speed != 100;

    QTemporaryDir media;
    const QString wav = media.filePath("noise.wav"), file = media.filePath("noise." + kind);
    const std::vector<qint16> noise = Fixtures::whiteNoise(qint64(kRate) * kLengthS, 2, 11);
    if (!Fixtures::writeWav(wav, kRate, 2, noise))
        fail(QStringLiteral("cannot write %1").arg(wav));
    if (kind == "mp3" && !Fixtures::encode(wav, file, {"-b:a", "128k"}))
        fail(QStringLiteral("ffmpeg could not make the mp3"));
    // The timeline each player plays the recording on.
    const std::vector<qint16> source = !ours ? PlayedSources::mpv(file, media.filePath("mpv.raw"))
                                       : kind == "wav" ? noise
                                                       : PlayedSources::ours(file);

    SoundServer server;
    QString error;
    if (!server.start(SoundServer::Sink::Pipe, kRate, 2, &error))
        fail(error);
    QThread::msleep(300); // the sink's schedule settles
    const qint64 firstFrame = server.frames();

    std::vector<PlayerAction> actions;
    QString messages;
    std::vector<Loop> loops = ours ? driveOurs(file, presses, speed, actions, messages)
                                   : driveMpv(file, media.filePath("mpv.sock"), presses);
    QThread::msleep(300);
    const std::vector<qint16> recording = server.samples(firstFrame);
    const std::vector<qint16> passes = stretched ? stretchedPasses(source, loops, speed) : std::vector<qint16>{};
    const std::vector<Run> runs = HeardRuns::locate(recording, stretched ? passes : source, 2);
    const Figures f = analyse(runs, firstFrame, server, loops,
                              stretched ? std::optional<Stretched>(Stretched{recording, passes}) : std::nullopt);

    int faults = 0;
    if (ours && stretched && !messages.isEmpty()) {
        std::printf("messages: %s\n", qPrintable(messages));
    } else if (ours && !stretched) {
        RepeatWitness witness;
        witness.check(runs, firstFrame, server, actions, kind == "wav", kRate, 250);
        faults = int(witness.faults.size());
        std::printf("witness: %s\n", qPrintable(witness.summary()));
        for (const QString& fault : witness.faults.mid(0, 10))
            std::printf("  fault: %s\n", qPrintable(fault));
        if (!messages.isEmpty())
            std::printf("messages: %s\n", qPrintable(messages));
    }
    auto list = [](const std::vector<double>& v) {
        QStringList parts;
        for (double x : v)
            parts << QString::number(x, 'f', 1);
        return parts.join(' ');
    };
    std::printf("%s, %s at speed %d: %d presses, %d without a first pass heard, %.1f ms of foreign sound%s\n", argv[1],
                qPrintable(kind), speed, f.loops, f.missed, framesToMs(double(f.foreignFrames)),
                stretched ? " (all but the passes)" : "");
    std::printf("space to the first sound of the loop, ms: %s\n", qPrintable(list(f.enterHeard)));
    std::printf("space to the first correct sample, ms: %s\n", qPrintable(list(f.enterCorrect)));
    std::printf("first correct sample after the pass start, ms: %s\n", qPrintable(list(f.startOffset)));
    std::printf("silence at each seam, ms: %s\n", qPrintable(list(f.seamSilence)));
    std::printf("last correct sample of a pass to the first of the next, ms: %s\n", qPrintable(list(f.seamInexact)));
    std::printf("pass end past the mark, ms: %s\n", qPrintable(list(f.pastMark)));
    std::printf("mark minus the sample heard at the press, ms: %s\n", qPrintable(list(f.markError)));
    std::printf("silences inside sound that goes on where it stopped, ms: %s\n", qPrintable(list(f.holes)));
    if (stretched) {
        QStringList likeness;
        for (double x : f.likeness)
            likeness << QString::number(x, 'f', 3);
        std::printf("likeness of the first pass heard to the pass stretched afresh: %s\n", qPrintable(likeness.join(' ')));
    }

    std::vector<double> markAbs;
    for (double e : f.markError)
        markAbs.push_back(std::abs(e));
    const Summary heard = Summary::of(f.enterHeard), correct = Summary::of(f.enterCorrect),
                  offset = Summary::of(f.startOffset), gap = Summary::of(f.seamSilence), broken = Summary::of(f.seamInexact), past = Summary::of(f.pastMark),
                  mark = Summary::of(f.markError), markA = Summary::of(markAbs), holes = Summary::of(f.holes), like = Summary::of(f.likeness);
    std::printf("summary player=%s kind=%s speed=%d presses=%d missed=%d enter_median_ms=%.1f enter_min_ms=%.1f "
                "enter_worst_ms=%.1f correct_median_ms=%.1f correct_worst_ms=%.1f offset_median_ms=%.2f "
                "offset_max_ms=%.2f seams=%d gap_median_ms=%.1f gap_min_ms=%.1f gap_worst_ms=%.1f broken_median_ms=%.1f broken_worst_ms=%.1f past_median_ms=%.1f "
                "past_min_ms=%.1f past_worst_ms=%.1f marks=%d mark_median_ms=%.2f mark_min_ms=%.2f mark_max_ms=%.2f "
                "mark_abs_median_ms=%.2f mark_abs_worst_ms=%.2f foreign_ms=%.1f holes=%d hole_worst_ms=%.1f likeness_median=%.3f likeness_min=%.3f faults=%d\n",
                argv[1], qPrintable(kind), speed, f.loops, f.missed, heard.median, heard.min, heard.max, correct.median,
                correct.max, offset.median, offset.max, gap.count, gap.median, gap.min, gap.max, broken.median, broken.max, past.median, past.min,
                past.max, mark.count, mark.median, mark.min, mark.max, markA.median, markA.max,
                framesToMs(double(f.foreignFrames)), holes.count, holes.max, like.median, like.min, faults);
    return f.missed == 0 && f.loops == presses ? 0 : 1;
}
