#include "SoundServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int PipeCapacity = 1 << 20;  // about 6 s of stereo: the sink drops what a full FIFO refuses

// Reads shorter than this after the one before are the rest of the same block.
constexpr auto BlockTail = std::chrono::milliseconds(1);
// How far around a moment the sink's schedule is taken from the most punctual block.
constexpr auto ScheduleWindow = std::chrono::milliseconds(500);
// PipeWire's sink writes a block every graph cycle while anything plays; a
// block this much later than the sound before it ran out comes after a
// silence that the recording leaves out. A late cycle on a busy machine
// stays well below it.
constexpr auto LeftOutSilence = std::chrono::milliseconds(15);

std::chrono::steady_clock::duration framesToDuration(double frames, int rate)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(frames / rate));
}

// Runs a command-line tool of the server to its end; false with its output when it fails.
bool runTool(const QString& program, const QStringList& arguments, QString* why)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return true;
    tool.kill();
    tool.waitForFinished(1000);
    *why = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
        + QString::fromLocal8Bit(tool.readAll()).trimmed();
    return false;
}

// Waits until `ready` holds, trying every 20 ms; false after `timeoutMs`.
template <typename Ready> bool waitUntil(Ready ready, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

QString tail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll().right(2000));
}

} // namespace

SoundServer::Kind SoundServer::kindFromEnvironment()
{
    return qgetenv("VOREL_SOUND_SERVER") == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
}

const char* SoundServer::name(Kind kind)
{
    return kind == Kind::PipeWire ? "PipeWire" : "PulseAudio";
}

SoundServer::SoundServer(Kind kind) : m_kind(kind) {}

SoundServer::~SoundServer()
{
    stop();
}

bool SoundServer::installed(Kind kind)
{
    QStringList programs = {QStringLiteral("pacat"), QStringLiteral("pactl")};
    if (kind == Kind::PipeWire)
        programs << QStringLiteral("pipewire") << QStringLiteral("wireplumber") << QStringLiteral("pipewire-pulse")
                 << QStringLiteral("pw-metadata") << QStringLiteral("dbus-daemon");
    else
        programs << QStringLiteral("pulseaudio");
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty())
            return false;
    return true;
}

bool SoundServer::start(Sink sink, int rate, int channels, QString* error)
{
    stop();
    auto fail = [&](const QString& why) {
        if (error)
            *error = QString::fromLatin1(name(m_kind)) + QStringLiteral(": ") + why;
        stop();
        return false;
    };

    m_sink = sink;
    m_rate = rate;
    m_channels = channels;
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/sound-server-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder: ") + m_dir->errorString());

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
        sinkModule = QStringLiteral("module-pipe-sink sink_name=pipesink file=%1 format=s16le rate=%2 channels=%3")
                         .arg(QString::fromLocal8Bit(fifo))
                         .arg(rate)
                         .arg(channels);
        // PulseAudio's pipe sink then keeps to the system clock, writing silence while nothing plays.
        if (m_kind == Kind::PulseAudio)
            sinkModule += QStringLiteral(" use_system_clock_for_timing=yes");
    } else {
        sinkModule = QStringLiteral("module-null-sink sink_name=nullsink format=s16le rate=%1 channels=%2")
                         .arg(rate)
                         .arg(channels);
    }

    QString why;
    if (!(m_kind == Kind::PipeWire ? startPipeWire(sinkModule, &why) : startPulseAudio(sinkModule, &why)))
        return fail(why);
    return true;
}

// The daemons are the test's own children, and each is killed when the test
// process ends however it ends (PR_SET_PDEATHSIG): no test run leaves a
// server behind.
QProcess* SoundServer::startDaemon(const QString& program, const QStringList& arguments)
{
    auto daemon = std::make_unique<QProcess>();
    const QString log = m_dir->filePath(QFileInfo(program).fileName() + QStringLiteral(".log"));
    daemon->setProcessChannelMode(QProcess::MergedChannels);
    daemon->setStandardOutputFile(log);
    const pid_t parent = getpid();
    daemon->setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)  // the test died before the line above
            _exit(1);
    });
    daemon->start(program, arguments);
    if (!daemon->waitForStarted(5000))
        return nullptr;
    m_daemons.push_back(std::move(daemon));
    return m_daemons.back().get();
}

void SoundServer::setEnvironment(const std::vector<std::pair<const char*, QString>>& environment)
{
    for (const auto& [name, value] : environment) {
        m_savedEnvironment.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                            : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
}

bool SoundServer::startPulseAudio(const QString& sinkModule, QString* why)
{
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString state = m_dir->filePath(QStringLiteral("state"));
    for (const QString& path : {runtime, home, state})
        QDir().mkpath(path);
    setEnvironment({{"PULSE_RUNTIME_PATH", runtime},
                    {"PULSE_STATE_PATH", state},
                    {"HOME", home},
                    {"PULSE_SERVER", address()}});

    // -n loads no default script: no suspend-on-idle (the sink keeps its clock
    // running), no stream or device restore (every stream plays at 100%), so
    // a stream in the sink's own format reaches it bit for bit.
    const QString log = m_dir->filePath(QStringLiteral("daemon.log"));
    QProcess* daemon = startDaemon(QStringLiteral("pulseaudio"),
                                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                    QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"),
                                    QStringLiteral("--no-cpu-limit=true"), QStringLiteral("--log-level=info"),
                                    QStringLiteral("--log-target=file:") + log, QStringLiteral("--load=") + sinkModule,
                                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1")});
    QString ignored;
    const bool ready = daemon && waitUntil([&] {
        return daemon->state() != QProcess::Running || runTool(QStringLiteral("pactl"), {QStringLiteral("info")}, &ignored);
    }, 15000) && daemon->state() == QProcess::Running;
    if (!ready)
        *why = QStringLiteral("pulseaudio did not start: ") + tail(log);
    return ready;
}

bool SoundServer::startPipeWire(const QString& sinkModule, QString* why)
{
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QDir().mkpath(runtime);
    QDir().mkpath(home);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnvironment({{"XDG_RUNTIME_DIR", runtime},
                    {"HOME", home},
                    {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
                    {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
                    {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
                    {"DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus")},
                    {"PULSE_SERVER", address()},
                    {"PULSE_RUNTIME_PATH", QString()},
                    {"PIPEWIRE_REMOTE", QString()}});

    auto exists = [&](const char* name) { return QFileInfo::exists(runtime + QLatin1Char('/') + QLatin1String(name)); };
    QString toolError;
    auto pulseAnswers = [&] { return runTool(QStringLiteral("pactl"), {QStringLiteral("info")}, &toolError); };
    // wireplumber finds the session bus, pipewire-pulse finds pipewire.
    if (!startDaemon(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                      QStringLiteral("--address=") + qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")})
        || !waitUntil([&] { return exists("bus"); }, 10000)) {
        *why = QStringLiteral("dbus-daemon did not start: ") + tail(m_dir->filePath(QStringLiteral("dbus-daemon.log")));
        return false;
    }
    if (!startDaemon(QStringLiteral("pipewire"), {}) || !waitUntil([&] { return exists("pipewire-0"); }, 10000)) {
        *why = QStringLiteral("pipewire did not start: ") + tail(m_dir->filePath(QStringLiteral("pipewire.log")));
        return false;
    }
    if (!startDaemon(QStringLiteral("wireplumber"), {}) || !startDaemon(QStringLiteral("pipewire-pulse"), {})
        || !waitUntil(pulseAnswers, 15000)) {
        *why = QStringLiteral("pipewire-pulse did not answer: ") + toolError;
        return false;
    }
    // Held at the sink's rate, the graph resamples nothing: what a stream
    // plays reaches the pipe sink bit for bit.
    if (!runTool(QStringLiteral("pw-metadata"),
                 {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"), QStringLiteral("clock.force-rate"),
                  QString::number(m_rate)},
                 why))
        return false;
    if (!runTool(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + sinkModule.split(QLatin1Char(' ')), why))
        return false;
    // The session manager routes every new stream to the default sink.
    auto isDefault = [&] {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
        pactl.waitForFinished(5000);
        return pactl.readAllStandardOutput().trimmed() == sinkName().toLatin1();
    };
    if (!waitUntil([&] {
            return isDefault()
                || (runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), sinkName()}, &toolError)
                    && isDefault());
        }, 10000)) {
        *why = QStringLiteral("the sink did not become the default: ") + toolError;
        return false;
    }
    return true;
}

void SoundServer::stop()
{
    // The protocol server first, then what it stands on.
    for (auto it = m_daemons.rbegin(); it != m_daemons.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(3000)) {
            (*it)->kill();
            (*it)->waitForFinished(3000);
        }
    }
    m_daemons.clear();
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
    for (auto& daemon : m_daemons)
        daemon->kill();
    bool gone = true;
    for (auto& daemon : m_daemons)
        gone &= daemon->state() == QProcess::NotRunning || daemon->waitForFinished(3000);
    if (gone)
        m_daemons.clear();
    return gone;
}

bool SoundServer::isRunning() const
{
    return !m_daemons.empty() && m_daemons.back()->state() == QProcess::Running;
}

std::vector<qint64> SoundServer::processIds() const
{
    std::vector<qint64> ids;
    for (const auto& daemon : m_daemons)
        ids.push_back(daemon->processId());
    return ids;
}

void SoundServer::restoreEnvironment()
{
    for (auto it = m_savedEnvironment.rbegin(); it != m_savedEnvironment.rend(); ++it) {
        const auto& [name, value] = *it;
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
    if (!m_dir)
        return QString();
    return QStringLiteral("unix:")
        + m_dir->filePath(m_kind == Kind::PipeWire ? QStringLiteral("runtime/pulse/native") : QStringLiteral("runtime/native"));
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
    Clock::time_point soundOrigin;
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
        // The sound so far runs out at the most punctual schedule of its blocks.
        const Clock::time_point origin = now - framesToDuration(double(before), m_rate);
        const bool startsSound = m_arrivals.empty()
                                 || (m_kind == Kind::PipeWire && origin - soundOrigin > LeftOutSilence);
        if (startsSound || origin < soundOrigin)
            soundOrigin = origin;
        m_arrivals.push_back({now, before, qint64(m_bytes.size() / frameBytes), startsBlock,
                              startsSound ? m_arrivals.size() : m_arrivals.back().soundStart});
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
// With use_system_clock_for_timing PulseAudio's pipe sink keeps a play
// schedule on the system clock: it sleeps until the time at which the frames
// written so far run out, then renders and writes the next block (at most
// the requested latency, and at most 4 KB, PIPE_BUF: 1023 or 1024 stereo
// frames, 23 ms) and moves its schedule on by that block's duration. A block
// therefore arrives when its first frame starts to play, never ahead of it,
// and the sink reports as its latency how much of the block is still to
// play. PipeWire's pipe sink writes the block of each graph cycle as the
// cycle starts, on the graph's clock, and nothing while nothing plays: the
// same holds within each sound, and a sound after a left-out silence starts
// a schedule of its own. Two things blur that: a block rendered in pieces
// (one stream's buffer ending mid-block) arrives as writes microseconds
// apart, the later ones ahead of their time, and any arrival can be late
// because either thread woke late. So a block's start is the first read
// after a pause; and since lateness only ever adds, the schedule near a
// moment is that of the most punctual block of the same sound within half a
// second of it, which is also short enough for the schedule's rounding (1 us
// per block) to stay far below a frame.
std::pair<SoundServer::Arrivals, SoundServer::Arrivals> SoundServer::soundAround(Arrivals a) const
{
    const size_t start = a->soundStart;
    const auto end = std::upper_bound(a, m_arrivals.end(), start,
                                      [](size_t start, const Arrival& b) { return start < b.soundStart; });
    return {m_arrivals.begin() + qint64(start), end};
}

std::optional<SoundServer::Clock::time_point> SoundServer::playStart(Clock::time_point t) const
{
    if (m_arrivals.empty())
        return std::nullopt;
    auto origin = [&](const Arrival& a) { return a.at - framesToDuration(double(a.firstFrame), m_rate); };
    auto byTime = [](const Arrival& a, Clock::time_point t) { return a.at < t; };
    // The sound heard at `t`, or the one that ended last before it.
    auto near = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), t,
                                 [](Clock::time_point t, const Arrival& a) { return t < a.at; });
    if (near != m_arrivals.begin())
        --near;
    const auto [begin, end] = soundAround(near);
    const auto from = std::lower_bound(begin, end, t - ScheduleWindow, byTime);
    const auto to = std::lower_bound(from, end, t + ScheduleWindow, byTime);
    std::optional<Clock::time_point> best;
    for (auto a = from; a != to; ++a)
        if (a->startsBlock && (!best || origin(*a) < *best))
            best = origin(*a);
    // Else a long silence of the FIFO (the server gone): the nearest block stands for it.
    return best ? best : origin(*near);
}

qint64 SoundServer::frameHeardAt(Clock::time_point t) const
{
    std::lock_guard lock(m_mutex);
    if (m_arrivals.empty() || t < m_arrivals.front().at)
        return 0;
    const Clock::time_point origin = *playStart(t);
    const qint64 onSchedule = qint64(std::chrono::duration<double>(t - origin).count() * m_rate);
    // A block is playing once it is there, and after the last one of a sound
    // nothing more is heard. Frames that arrive late (the server woke late and
    // caught up) still count from their place in the schedule, as the server counts them.
    auto last = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), t,
                                 [](Clock::time_point t, const Arrival& a) { return t < a.at; }) - 1;
    const qint64 soundEnd = (soundAround(last).second - 1)->endFrame;
    while (last != m_arrivals.begin() && !last->startsBlock)
        --last;
    return std::clamp(onSchedule, last->firstFrame, soundEnd);
}

// The arrival that brought sink frame `frame`, or end() when it has not come yet.
SoundServer::Arrivals SoundServer::arrivalOf(qint64 frame) const
{
    return std::lower_bound(m_arrivals.begin(), m_arrivals.end(), frame,
                            [](const Arrival& a, qint64 frame) { return a.endFrame <= frame; });
}

SoundServer::Clock::time_point SoundServer::timeHeard(qint64 frame) const
{
    std::lock_guard lock(m_mutex);
    if (m_arrivals.empty())
        return Clock::time_point::max();
    auto arrival = arrivalOf(frame);
    if (arrival == m_arrivals.end())
        --arrival;
    return *playStart(arrival->at) + framesToDuration(double(frame), m_rate);
}

SoundServer::Clock::time_point SoundServer::timeArrived(qint64 frame) const
{
    std::lock_guard lock(m_mutex);
    const auto arrival = arrivalOf(frame);
    return arrival == m_arrivals.end() ? Clock::time_point::max() : arrival->at;
}
