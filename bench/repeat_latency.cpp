// Repeat latency of the whole window: a recording opened through the file
// dialog, then the space bar pressed as the learner presses it, once to loop
// the stretch since the mark and once more to play on. Times
//  - each press into the loop, from the key to the first frame of the
//    stretch (the frame of the segment start) handed to the output;
//  - each turn of the loop, from the moment the listener hears the end of
//    the stretch (the frame of the mark) to the first frame of the next
//    pass handed to the output: silence after a pass that stopped at its
//    end, or sound past the end for a pass that was cut there;
//  - each press out of the loop, from the key to the frame of the mark handed over.
// Every first frame is checked against a fresh decode at its place.
//
//   repeat_latency RECORDING [PRESSES]
//
// The window is built as rivazezi's main() builds it, with preset dialogs and
// an output that consumes sound in real time as the device does. The key goes
// to the window's QWindow and so to the focused button, as a real key does.
// Each press waits for two turns of the loop before it leaves. The stretches
// after the first are 1.0 s, then 63 ms longer at each press, from 1.0 s
// again after ten: their ends fall at every phase of the wave player's
// 600 ms repeat tick and of the stream player's 20 ms one.
#include "AssembleWindow.h"
#include "AudioFormat.h"
#include "ChineseUi.h"
#include "ClockOutput.h"
#include "Decoder.h"
#include "Engine.h"
#include "PresetDialogs.h"
#include "Summary.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>

namespace {

using Steady = std::chrono::steady_clock;
constexpr qint64 kOpeningFrames = 64;
constexpr int kTurnsPerPress = 2;
constexpr int kFirstPlayMs = 1500;
constexpr int kStretchMs = 1000;
constexpr int kStretchStepMs = 63;

double msBetween(Steady::time_point from, Steady::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// An unbroken run of sound handed to the output: it begins with the first
// write after the output started or dropped what it held, and ends at the next drop.
struct Run {
    Steady::time_point began;
    std::vector<qint16> opening; // its first frames, interleaved
    qint64 written = 0;          // frames
    Steady::time_point drained;  // when the listener hears its last frame written
    bool ended = false;
    Steady::time_point endedAt; // when the listener stopped hearing it
    qint64 heard = 0;           // frames of it the listener heard
};

// The runs of both players' outputs, in order; only one of them plays at a time.
class RunLog {
public:
    void wrote(const AudioFormat& format, const char* data, qint64 bytes)
    {
        const Steady::time_point now = Steady::now();
        const qint64 frames = bytes / format.bytesPerFrame();
        std::lock_guard lock(m_mutex);
        if (m_runs.empty() || m_runs.back().ended) {
            Run run;
            run.began = run.drained = now;
            const auto* samples = reinterpret_cast<const qint16*>(data);
            run.opening.assign(samples, samples + std::min(frames, kOpeningFrames) * format.channels);
            m_runs.push_back(std::move(run));
        }
        Run& run = m_runs.back();
        run.written += frames;
        // The output consumes in real time from the moment it holds sound.
        run.drained = std::max(run.drained, now) + std::chrono::nanoseconds(frames * 1000000000 / format.sampleRate);
    }

    void dropped(const AudioFormat& format, qint64 bytes)
    {
        const Steady::time_point now = Steady::now();
        std::lock_guard lock(m_mutex);
        if (m_runs.empty() || m_runs.back().ended)
            return;
        Run& run = m_runs.back();
        run.ended = true;
        run.heard = run.written - bytes / format.bytesPerFrame();
        run.endedAt = bytes > 0 ? now : std::min(now, run.drained);
    }

    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_runs.size();
    }

    std::vector<Run> runs() const
    {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Run> m_runs;
};

// A clock output that reports what it is handed and what it drops to a RunLog.
class RunProbe : public ClockOutput {
public:
    explicit RunProbe(std::shared_ptr<RunLog> log) : m_log(std::move(log)) {}

protected:
    void accepted(const char* data, qint64 bytes) override { m_log->wrote(format(), data, bytes); }
    void dropped(qint64 bytes) override { m_log->dropped(format(), bytes); }

private:
    std::shared_ptr<RunLog> m_log;
};

void fail(const QString& what)
{
    std::fprintf(stderr, "repeat_latency: %s\n", qPrintable(what));
    std::exit(1);
}

// Runs the event loop, as the program's own does, until `done` holds or `ms` have passed.
bool runUntil(int ms, const std::function<bool()>& done = [] { return false; })
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

struct Press {
    Steady::time_point at;
    qint64 startMs = 0;   // the segment start
    qint64 endMs = 0;     // the mark
    size_t firstPass = 0; // the run the press began
    size_t leave = 0;     // the run the press out of the loop began
    Steady::time_point leftAt;
};

// `frames` frames at `frame` as a fresh decode gives them.
std::vector<qint16> decodedAt(Decoder& decoder, qint64 frame, qint64 frames)
{
    std::vector<qint16> samples(size_t(frames * decoder.format().channels));
    decoder.seek(frame);
    samples.resize(size_t(decoder.read(samples.data(), frames) * decoder.format().channels));
    return samples;
}

bool opensWith(const Run& run, const std::vector<qint16>& expected)
{
    const size_t n = std::min(run.opening.size(), expected.size());
    return n > 0 && std::equal(run.opening.begin(), run.opening.begin() + qsizetype(n), expected.begin());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        fail(QStringLiteral("usage: repeat_latency RECORDING [PRESSES]"));
    const QString path = args[1];
    const int presses = args.size() > 2 ? args[2].toInt() : 10;

    setUpChineseUi(app);
    PresetDialogs dialogs(path);
    auto log = std::make_shared<RunLog>();
    SystemClock clock;
    ProcessLauncher launcher;
    const auto assembled = assembleMainWindow(QCoreApplication::applicationDirPath(),
                                              {dialogs, clock, launcher, [log] { return std::make_unique<RunProbe>(log); }});
    MainWindow& window = *assembled;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        fail(QStringLiteral("the window never appeared"));
    Engine& engine = window.engine();
    auto space = [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Space); };

    // With nothing open, space presses the open button.
    space();
    if (!dialogs.messages().isEmpty())
        fail(dialogs.messages().join('\n'));
    if (!runUntil(5000, [&] { return log->count() > 0; }))
        fail(QStringLiteral("%1 never started playing").arg(path));
    const char* side = engine.playerKind() == Engine::PlayerKind::Wave ? "wave device" : "stream player";
    runUntil(kFirstPlayMs);

    std::vector<Press> done;
    for (int i = 0; i < presses; ++i) {
        Press press;
        press.firstPass = log->count();
        press.at = Steady::now();
        space();
        if (engine.repeatState() != Engine::RepeatState::Repeating)
            fail(QStringLiteral("press %1 did not start the loop").arg(i + 1));
        press.startMs = qint64(engine.segmentStart());
        press.endMs = qint64(engine.segmentEnd());
        if (!runUntil(20000, [&] { return log->count() >= press.firstPass + kTurnsPerPress + 1; }))
            fail(QStringLiteral("press %1: the loop did not turn %2 times").arg(i + 1).arg(kTurnsPerPress));
        press.leave = log->count();
        press.leftAt = Steady::now();
        space();
        if (engine.repeatState() != Engine::RepeatState::PlayingOn)
            fail(QStringLiteral("press %1: the second press did not leave the loop").arg(i + 1));
        if (!runUntil(5000, [&] { return log->count() > press.leave; }))
            fail(QStringLiteral("press %1: play did not go on after the loop").arg(i + 1));
        done.push_back(press);
        runUntil(kStretchMs + kStretchStepMs * (i % 10));
    }
    window.press(PlayerButton::Stop);
    runUntil(200);

    QString error;
    std::unique_ptr<Decoder> reference = Decoder::openFile(path, &error);
    if (!reference)
        fail(error);
    const AudioFormat format = reference->format();
    const std::vector<Run> runs = log->runs();
    std::vector<double> entering, turns, pastMark, silence, leaving;
    int right = 0, checked = 0;
    std::printf("%s, %s\n", qPrintable(path), side);
    for (size_t i = 0; i < done.size(); ++i) {
        const Press& p = done[i];
        // Both players start and stop a millisecond mark at the same frame.
        const qint64 startFrame = format.frameOf(p.startMs);
        const qint64 endFrame = format.frameOf(p.endMs);
        const std::vector<qint16> atStart = decodedAt(*reference, startFrame, kOpeningFrames);
        const std::vector<qint16> atEnd = decodedAt(*reference, endFrame, kOpeningFrames);
        const double enter = msBetween(p.at, runs[p.firstPass].began);
        entering.push_back(enter);
        QString line = QStringLiteral("press %1: stretch %2..%3 ms, first frame after %4 ms")
                           .arg(i + 1)
                           .arg(p.startMs)
                           .arg(p.endMs)
                           .arg(enter, 0, 'f', 1);
        bool allRight = true;
        for (size_t r = p.firstPass; r <= p.firstPass + kTurnsPerPress; ++r)
            allRight &= opensWith(runs[r], atStart);
        for (size_t r = p.firstPass; r < p.firstPass + kTurnsPerPress; ++r) {
            const Run& pass = runs[r];
            const Run& next = runs[r + 1];
            const qint64 beyond = startFrame + pass.heard - endFrame;
            const double beyondMs = double(beyond) * 1000 / format.sampleRate;
            const double gap = msBetween(pass.endedAt, next.began);
            turns.push_back(gap + beyondMs);
            pastMark.push_back(beyondMs);
            silence.push_back(gap);
            line += QStringLiteral("; turn %1 ms (%2 past the end, %3 silent)")
                        .arg(gap + beyondMs, 0, 'f', 1)
                        .arg(beyondMs, 0, 'f', 1)
                        .arg(gap, 0, 'f', 1);
        }
        const double leave = msBetween(p.leftAt, runs[p.leave].began);
        leaving.push_back(leave);
        allRight &= opensWith(runs[p.leave], atEnd);
        line += QStringLiteral("; out of the loop after %1 ms").arg(leave, 0, 'f', 1);
        checked += 1;
        right += allRight;
        std::printf("%s%s\n", qPrintable(line), allRight ? "" : "; WRONG sound at a start");
    }

    const Summary in = Summary::of(entering), turn = Summary::of(turns), past = Summary::of(pastMark),
                  quiet = Summary::of(silence), out = Summary::of(leaving);
    std::printf("summary press_median_ms=%.1f press_min_ms=%.1f press_worst_ms=%.1f turn_median_ms=%.1f "
                "turn_min_ms=%.1f turn_worst_ms=%.1f past_median_ms=%.1f past_worst_ms=%.1f silent_median_ms=%.1f "
                "silent_worst_ms=%.1f leave_median_ms=%.1f leave_worst_ms=%.1f turns=%d correct=%d/%d\n",
                in.median, in.min, in.max, turn.median, turn.min, turn.max, past.median, past.max, quiet.median,
                quiet.max, out.median, out.max, turn.count, right, checked);
    return 0;
}
