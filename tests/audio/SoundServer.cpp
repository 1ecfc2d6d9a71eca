#include "SoundServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int PipeCapacity = 1 << 20;  // about 6 s of stereo: the sink drops what a full FIFO refuses

// Reads shorter than this after the one before are the rest of the same block.
constexpr auto BlockTail = std::chrono::milliseconds(1);
// How far around a moment the sink's schedule is taken from the most punctual block.
constexpr auto ScheduleWindow = std::chrono::milliseconds(500);

bool processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    // A daemon nobody reaps stays a zombie: it no longer serves anyone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) == "Z";
}

std::chrono::steady_clock::duration framesToDuration(double frames, int rate)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(frames / rate));
}

} // namespace

SoundServer::SoundServer() = default;

SoundServer::~SoundServer()
{
    stop();
}

bool SoundServer::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty();
}

bool SoundServer::start(Sink sink, int rate, int channels, QString* error)
{
    stop();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        stop();
        return false;
    };

    m_sink = sink;
    m_rate = rate;
    m_channels = channels;
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/sound-server-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder: ") + m_dir->errorString());
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString state = m_dir->filePath(QStringLiteral("state"));
    for (const QString& path : {runtime, home, state})
        QDir().mkpath(path);

    const std::pair<const char*, QString> environment[] = {
        {"PULSE_RUNTIME_PATH", runtime},
        {"PULSE_STATE_PATH", state},
        {"HOME", home},
        {"PULSE_SERVER", address()},
    };
    for (const auto& [name, value] : environment) {
        m_savedEnvironment.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                            : std::nullopt);
        qputenv(name, value.toLocal8Bit());
    }

    QString sinkModule;
    if (sink == Sink::Pipe) {
        // The reader is waiting before the sink exists, so the FIFO never
        // fills and the sink never drops a block.
        const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("sink.fifo")));
        if (mkfifo(fifo.constData(), 0600) != 0)
            return fail(QStringLiteral("mkfifo: ") + QString::fromLocal8Bit(strerror(errno)));
        m_fifo = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fifo < 0 || pipe2(m_wake, O_CLOEXEC) != 0)
            return fail(QStringLiteral("FIFO: ") + QString::fromLocal8Bit(strerror(errno)));
        fcntl(m_fifo, F_SETPIPE_SZ, PipeCapacity);
        {
            std::lock_guard lock(m_mutex);
            m_bytes.clear();
            m_bytes.reserve(size_t(rate) * channels * 2 * 60);
            m_arrivals.clear();
        }
        m_reader = std::thread(&SoundServer::read, this);
        sinkModule = QStringLiteral("module-pipe-sink sink_name=pipesink file=%1 format=s16le rate=%2 channels=%3 "
                                    "use_system_clock_for_timing=yes")
                         .arg(QString::fromLocal8Bit(fifo))
                         .arg(rate)
                         .arg(channels);
    } else {
        sinkModule = QStringLiteral("module-null-sink sink_name=nullsink format=s16le rate=%1 channels=%2")
                         .arg(rate)
                         .arg(channels);
    }

    // -n loads no default script: no suspend-on-idle (the sink keeps its clock
    // running), no stream or device restore (every stream plays at 100%), so
    // a stream in the sink's own format reaches it bit for bit.
    const QString log = m_dir->filePath(QStringLiteral("daemon.log"));
    const QStringList arguments = {
        QStringLiteral("-D"),
        QStringLiteral("-n"),
        QStringLiteral("--system=false"),
        QStringLiteral("--exit-idle-time=-1"),
        QStringLiteral("--no-cpu-limit=true"),
        QStringLiteral("--log-level=info"),
        QStringLiteral("--log-target=file:") + log,
        QStringLiteral("--load=") + sinkModule,
        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
    };
    QProcess daemon;
    // The daemon keeps whatever it inherits: a file, not a pipe QProcess waits on.
    daemon.setStandardOutputFile(m_dir->filePath(QStringLiteral("daemon.out")));
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.start(QStringLiteral("pulseaudio"), arguments);
    // With -D the command returns once the daemon has loaded its modules.
    if (!daemon.waitForFinished(15000) || daemon.exitStatus() != QProcess::NormalExit || daemon.exitCode() != 0) {
        daemon.kill();
        QFile logFile(log);
        logFile.open(QIODevice::ReadOnly);
        return fail(QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(logFile.readAll().right(2000)));
    }
    QFile pidFile(runtime + QStringLiteral("/pid"));
    if (!pidFile.open(QIODevice::ReadOnly) || (m_pid = pidFile.readAll().trimmed().toLongLong()) <= 0)
        return fail(QStringLiteral("pulseaudio left no pid file"));
    return true;
}

void SoundServer::stop()
{
    if (m_pid > 0 && !waitGone(SIGTERM, 3000))
        waitGone(SIGKILL, 3000);
    m_pid = 0;
    if (m_reader.joinable()) {
        const char wake = 1;
        while (::write(m_wake[1], &wake, 1) < 0 && errno == EINTR) {
        }
        m_reader.join();
    }
    for (int* fd : {&m_fifo, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    restoreEnvironment();
}

bool SoundServer::kill()
{
    if (m_pid <= 0)
        return true;
    if (!waitGone(SIGKILL, 3000))
        return false;
    m_pid = 0;
    return true;
}

bool SoundServer::isRunning() const
{
    return m_pid > 0 && !processGone(m_pid);
}

bool SoundServer::waitGone(int signal, int timeoutMs)
{
    ::kill(pid_t(m_pid), signal);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!processGone(m_pid)) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SoundServer::restoreEnvironment()
{
    for (const auto& [name, value] : m_savedEnvironment) {
        if (value)
            qputenv(name.constData(), *value);
        else if (name != "PULSE_SERVER")  // kept: a client that finds no server must not spawn one of its own
            qunsetenv(name.constData());
    }
    m_savedEnvironment.clear();
}

QString SoundServer::sinkName() const
{
    return m_sink == Sink::Pipe ? QStringLiteral("pipesink") : QStringLiteral("nullsink");
}

QString SoundServer::address() const
{
    return m_dir ? QStringLiteral("unix:") + m_dir->filePath(QStringLiteral("runtime/native")) : QString();
}

QString SoundServer::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

// Runs on the reader thread until stop() or until the server closes the FIFO.
void SoundServer::read()
{
    std::vector<char> buffer(PipeCapacity);
    pollfd fds[2] = {{m_fifo, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    const size_t frameBytes = size_t(m_channels) * sizeof(qint16);
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        // Stamped before the read: the moment the block was there to be read.
        const auto now = Clock::now();
        const ssize_t n = ::read(m_fifo, buffer.data(), buffer.size());
        if (n == 0)
            return;  // every writer is gone: the server has stopped
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return;
        }
        std::lock_guard lock(m_mutex);
        const qint64 before = qint64(m_bytes.size() / frameBytes);
        m_bytes.insert(m_bytes.end(), buffer.data(), buffer.data() + n);
        const bool startsBlock = m_arrivals.empty() || now - m_arrivals.back().at >= BlockTail;
        m_arrivals.push_back({now, before, qint64(m_bytes.size() / frameBytes), startsBlock});
    }
}

qint64 SoundServer::frames() const
{
    std::lock_guard lock(m_mutex);
    return m_channels ? qint64(m_bytes.size() / (size_t(m_channels) * sizeof(qint16))) : 0;
}

std::vector<qint16> SoundServer::samples(qint64 fromFrame, qint64 count) const
{
    std::lock_guard lock(m_mutex);
    const qint64 total = m_channels ? qint64(m_bytes.size() / (size_t(m_channels) * sizeof(qint16))) : 0;
    fromFrame = std::clamp<qint64>(fromFrame, 0, total);
    if (count < 0 || fromFrame + count > total)
        count = total - fromFrame;
    std::vector<qint16> out(size_t(count * m_channels));
    const char* from = m_bytes.data() + fromFrame * m_channels * qint64(sizeof(qint16));
    for (size_t i = 0; i < out.size(); ++i)  // s16le
        out[i] = qint16(quint8(from[2 * i]) | (quint8(from[2 * i + 1]) << 8));
    return out;
}

// When the sink plays what the FIFO receives.
//
// With use_system_clock_for_timing the pipe sink keeps a play schedule on the
// system clock: it sleeps until the time at which the frames written so far
// run out, then renders and writes the next block (at most the requested
// latency, and at most 4 KB, PIPE_BUF: 1023 or 1024 stereo frames, 23 ms)
// and moves its schedule on by that block's duration. A block therefore
// arrives when its first frame starts to play, never ahead of it, and the
// sink reports as its latency how much of the block is still to play. Two
// things blur that: a block rendered in pieces (one stream's buffer ending
// mid-block) arrives as writes microseconds apart, the later ones ahead of
// their time, and any arrival can be late because either thread woke late.
// So a block's start is the first read after a pause; and since lateness only
// ever adds, the schedule near a moment is that of the most punctual block
// within half a second of it, which is also short enough for the schedule's
// rounding (1 us per block) to stay far below a frame.
std::optional<SoundServer::Clock::time_point> SoundServer::playStart(Clock::time_point t) const
{
    auto origin = [&](const Arrival& a) { return a.at - framesToDuration(double(a.firstFrame), m_rate); };
    auto byTime = [](const Arrival& a, Clock::time_point t) { return a.at < t; };
    const auto from = std::lower_bound(m_arrivals.begin(), m_arrivals.end(), t - ScheduleWindow, byTime);
    const auto to = std::lower_bound(from, m_arrivals.end(), t + ScheduleWindow, byTime);
    std::optional<Clock::time_point> best;
    for (auto a = from; a != to; ++a)
        if (a->startsBlock && (!best || origin(*a) < *best))
            best = origin(*a);
    if (best)
        return best;
    // A long silence of the FIFO (the server gone): the nearest block stands for it.
    auto near = std::lower_bound(m_arrivals.begin(), m_arrivals.end(), t, byTime);
    if (near == m_arrivals.end()) {
        if (m_arrivals.empty())
            return std::nullopt;
        --near;
    }
    return origin(*near);
}

qint64 SoundServer::frameHeardAt(Clock::time_point t) const
{
    std::lock_guard lock(m_mutex);
    if (m_arrivals.empty() || t < m_arrivals.front().at)
        return 0;
    const Clock::time_point origin = *playStart(t);
    const qint64 onSchedule = qint64(std::chrono::duration<double>(t - origin).count() * m_rate);
    // A block is playing once it is there, and after the last one nothing
    // more is heard. Frames that arrive late (the server woke late and caught
    // up) still count from their place in the schedule, as the server counts them.
    auto last = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), t,
                                 [](Clock::time_point t, const Arrival& a) { return t < a.at; }) - 1;
    while (last != m_arrivals.begin() && !last->startsBlock)
        --last;
    return std::clamp(onSchedule, last->firstFrame, m_arrivals.back().endFrame);
}

SoundServer::Clock::time_point SoundServer::timeHeard(qint64 frame) const
{
    std::lock_guard lock(m_mutex);
    if (m_arrivals.empty())
        return Clock::time_point::max();
    auto arrival = std::lower_bound(m_arrivals.begin(), m_arrivals.end(), frame,
                                    [](const Arrival& a, qint64 frame) { return a.endFrame <= frame; });
    if (arrival == m_arrivals.end())
        --arrival;
    return *playStart(arrival->at) + framesToDuration(double(frame), m_rate);
}
