#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QProcess;
class QTemporaryDir;

// A private sound server for one test process: PulseAudio itself, or
// PipeWire with its PulseAudio server (the desktop default today), driven
// through their command-line tools. While it runs, libpulse clients made in
// this process (and programs it starts, such as pacat) connect to it. Its
// daemons are children of the test process and die with it, also when the
// test is killed.
//
// With the pipe sink it is a witness of what a listener hears: every frame
// the sink plays is kept, bit for bit, with the time it was played.
// PulseAudio's pipe sink writes silence while nothing plays; PipeWire's
// writes nothing then, so its recording leaves out the silences between
// plays, and the times of frames are known only while sound goes on.
class SoundServer {
public:
    enum class Kind { PulseAudio, PipeWire };
    enum class Sink { Pipe, Null };
    using Clock = std::chrono::steady_clock;

    // The kind named by VOREL_SOUND_SERVER ("pipewire" or "pulseaudio", the default).
    static Kind kindFromEnvironment();
    static const char* name(Kind kind);

    explicit SoundServer(Kind kind = kindFromEnvironment());
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    Kind kind() const { return m_kind; }
    // True when the daemons of `kind` and pacat are installed.
    static bool installed(Kind kind = kindFromEnvironment());

    // Milliseconds added to every limit on how late or early a sound may be
    // heard, from VOREL_TIMING_SLACK_MS (0 when unset). A sanitizer build runs
    // the program several times slower, so its replies to the server come
    // later; scripts/sanitize.sh sets a little slack so that such a delay is
    // not taken for a fault. What is heard (which samples, in which order,
    // bit for bit) is checked as strictly as ever.
    static double timingSlackMs() { return qEnvironmentVariableIntValue("VOREL_TIMING_SLACK_MS"); }

    // Starts the daemons with one sink, "pipesink" or "nullsink", the
    // default, playing `rate` and `channels` 16-bit samples (PipeWire's
    // whole graph is held at `rate`, so that nothing is resampled). Stops a
    // server started before.
    bool start(Sink sink, int rate, int channels, QString* error = nullptr);
    // Stops the daemons and waits until they are gone; the recording stays.
    void stop();
    // Makes the server vanish at once (SIGKILL), as a crash would, for a
    // test of what a client does when its server goes away. True once gone.
    bool kill();
    bool isRunning() const;
    // The daemons' process ids, in the order they were started.
    std::vector<qint64> processIds() const;

    QString sinkName() const;
    QString address() const;  // PULSE_SERVER value: unix:<runtime>/native
    QString folder() const;   // the server's private folder; the daemons' logs are there

    // What the pipe sink played, from the moment the server started.
    qint64 frames() const;
    std::vector<qint16> samples(qint64 fromFrame = 0, qint64 count = -1) const;
    // The sink frame a listener hears at `t`, and its inverse: the sink's own
    // schedule, which agrees with what the server tells a stream to within
    // about half a millisecond. Best after the fact, once the blocks around
    // `t` have arrived too.
    qint64 frameHeardAt(Clock::time_point t) const;
    qint64 frameHeardNow() const { return frameHeardAt(Clock::now()); }
    Clock::time_point timeHeard(qint64 frame) const;
    // When the block holding sink frame `frame` reached the FIFO. A sink that
    // woke late catches up on its schedule: it renders the frames then, but
    // timeHeard() places them where the schedule had them, up to its
    // lateness earlier. Something done before this moment can still have
    // led to the frame.
    Clock::time_point timeArrived(qint64 frame) const;

private:
    struct Arrival {
        Clock::time_point at;
        qint64 firstFrame;  // frames received before this read
        qint64 endFrame;    // frames received after it
        bool startsBlock;   // not the tail of a block read moments before
        size_t soundStart;  // the first arrival after the last silence the sink left out (PipeWire)
    };
    using Arrivals = std::vector<Arrival>::const_iterator;

    bool startPulseAudio(const QString& sinkModule, QString* why);
    bool startPipeWire(const QString& sinkModule, QString* why);
    void setEnvironment(const std::vector<std::pair<const char*, QString>>& environment);
    QProcess* startDaemon(const QString& program, const QStringList& arguments);
    void read();
    Arrivals arrivalOf(qint64 frame) const;
    // The stretch of sound without a left-out silence that the arrival at `a` belongs to.
    std::pair<Arrivals, Arrivals> soundAround(Arrivals a) const;
    // The moment frame 0 would have played on the sink's schedule near `t`.
    std::optional<Clock::time_point> playStart(Clock::time_point t) const;
    void restoreEnvironment();

    const Kind m_kind;
    std::unique_ptr<QTemporaryDir> m_dir;
    Sink m_sink = Sink::Pipe;
    int m_rate = 0;
    int m_channels = 0;
    // The daemons, in the order they were started; the last serves the clients.
    std::vector<std::unique_ptr<QProcess>> m_daemons;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_savedEnvironment;

    int m_fifo = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::vector<char> m_bytes;
    std::vector<Arrival> m_arrivals;
};

// For the initTestCase() of a test that listens: starts `server` with a pipe
// sink playing `rate` stereo, or skips the test where the kind of server
// VOREL_SOUND_SERVER names is not installed.
#define START_LISTENING_SERVER(server, rate)                                                            \
    do {                                                                                                \
        if (!SoundServer::installed())                                                                  \
            QSKIP("the sound server is not installed");                                                 \
        QString startError;                                                                             \
        QVERIFY2((server).start(SoundServer::Sink::Pipe, (rate), 2, &startError), qPrintable(startError)); \
    } while (false)
