#include "DeviceOutput.h"

#include "AudioLog.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// The server's buffer for the stream. A flush empties it, so its size is
// never heard; what it buys is slack: on a busy machine a
// request from the server was seen answered 130 to 300 ms late, and with
// tens of ms here that was heard as silence. With early requests the sink
// itself holds only about one request, which is what a flush cannot take back.
constexpr pa_usec_t kTargetLatencyUs = 500000;
constexpr pa_usec_t kMinimumRequestUs = 20000;
// A flushed stream starts sounding as soon as this much has arrived. What
// follows a flush comes in one piece of up to 93 ms (Playback hands the
// stretched sound over as it does the plain one), so the stream never
// starts on a few ms and then waits for the rest.
constexpr pa_usec_t kPrebufferUs = 5000;
// What the audio thread may write ahead of the server. Right after a flush
// the server takes what it asks for, and the rest waits here for its next
// request: until the audio thread's next top-up this is all the sound there
// is, so it bridges a wake-up of the audio thread half a second late.
constexpr int kRingMs = 500;
// The silence after the last sound: longer than PipeWire's longest graph
// cycle (8192 frames at 48 kHz), so that the last sound is in a whole cycle.
constexpr int kPaddingMs = 200;

const char* const kAppName = "Vorel复读机";

bool contextGood(pa_context* context)
{
    return context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
}

// Writes to the audio log which step failed, libpulse's own words for the
// context's last error (when there is a context), and what the learner is told.
void logFailure(const char* step, pa_context* context, const QString& told)
{
    if (context)
        qCWarning(audioLog).noquote() << "sound device:" << step << "- libpulse:"
                                      << pa_strerror(pa_context_errno(context)) << "- the learner reads:" << told;
    else
        qCWarning(audioLog).noquote() << "sound device:" << step << "- the learner reads:" << told;
}
} // namespace

// Holds the library's lock: every call into it from another thread needs it,
// and the callbacks run with it held.
class DeviceOutput::Lock {
public:
    explicit Lock(pa_threaded_mainloop* mainloop) : m_mainloop(mainloop)
    {
        if (m_mainloop)
            pa_threaded_mainloop_lock(m_mainloop);
    }
    ~Lock()
    {
        if (m_mainloop)
            pa_threaded_mainloop_unlock(m_mainloop);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

DeviceOutput::DeviceOutput() = default;

DeviceOutput::~DeviceOutput()
{
    stop();
    disconnectContext();
}

void DeviceOutput::onContextState(pa_context* context, void* self)
{
    if (pa_context_get_state(context) == PA_CONTEXT_FAILED)
        qCWarning(audioLog, "sound device: the connection to the server failed - libpulse: %s",
                  pa_strerror(pa_context_errno(context)));
    pa_threaded_mainloop_signal(static_cast<DeviceOutput*>(self)->m_mainloop, 0);
}

void DeviceOutput::onStreamState(pa_stream* stream, void* self)
{
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED)
        qCWarning(audioLog, "sound device: the stream failed - libpulse: %s",
                  pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
    pa_threaded_mainloop_signal(static_cast<DeviceOutput*>(self)->m_mainloop, 0);
}

void DeviceOutput::onWrite(pa_stream*, size_t, void* self)
{
    static_cast<DeviceOutput*>(self)->pump();
}

void DeviceOutput::onSent(pa_stream*, int, void* self)
{
    auto* output = static_cast<DeviceOutput*>(self);
    output->m_unanswered = std::max(0, output->m_unanswered - 1);
}

// The stream sounds again (after a flush, an underrun, an uncork or when
// first filled), from where it stood.
void DeviceOutput::onStarted(pa_stream* stream, void* self)
{
    auto* output = static_cast<DeviceOutput*>(self);
    if (output->m_unanswered > 0)
        return;
    output->m_heard.started(HeardFrames::Clock::now());
    if (pa_operation* operation = pa_stream_update_timing_info(stream, nullptr, nullptr))
        pa_operation_unref(operation);
}

// The stream ran dry: it stands at the server's read index, and the sink
// plays out what it still holds (on PipeWire nothing: the last cycle has played).
void DeviceOutput::onUnderflow(pa_stream* stream, void* self)
{
    auto* output = static_cast<DeviceOutput*>(self);
    if (output->m_unanswered > 0)
        return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    const qint64 first = output->firstFrameIndex();
    const qint64 next = first >= 0 ? output->framesOf(pa_stream_get_underflow_index(stream) - first) : output->m_sent;
    const qint64 sink = timing ? qint64(timing->sink_usec) * output->m_format.sampleRate / 1000000 : 0;
    output->m_heard.stopped(std::min(next, output->m_sent), sink, HeardFrames::Clock::now());
}

// New timing figures: the read index less the sink's latency is the frame
// heard when the server took them (or, on PipeWire, up to a cycle ahead of it).
void DeviceOutput::onTiming(pa_stream* stream, void* self)
{
    auto* output = static_cast<DeviceOutput*>(self);
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    const qint64 first = output->firstFrameIndex();
    if (output->m_unanswered > 0 || !timing || timing->read_index_corrupt || first < 0)
        return;
    const int rate = output->m_format.sampleRate;
    const qint64 frame = output->framesOf(timing->read_index - first) - qint64(timing->sink_usec) * rate / 1000000;
    const auto taken = HeardFrames::Clock::now() - std::chrono::microseconds(pa_timeval_age(&timing->timestamp));
    output->m_heard.measured(frame, timing->playing, taken);
}

qint64 DeviceOutput::firstFrameIndex() const
{
    const pa_timing_info* timing = m_stream ? pa_stream_get_timing_info(m_stream) : nullptr;
    if (!timing || timing->write_index_corrupt)
        return -1;
    // The library moves the write index on with every write of ours.
    return timing->write_index - (m_sent + m_padded) * m_format.bytesPerFrame();
}

bool DeviceOutput::connectContext(QString* error)
{
    if (contextGood(m_context) && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    disconnectContext();
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop || pa_threaded_mainloop_start(m_mainloop) < 0) {
        *error = QStringLiteral("无法打开声音设备");
        logFailure(m_mainloop ? "libpulse's thread did not start" : "libpulse's main loop was not made", nullptr,
                   *error);
        disconnectContext();
        return false;
    }
    Lock lock(m_mainloop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), kAppName);
    if (m_context) {
        pa_context_set_state_callback(m_context, &DeviceOutput::onContextState, this);
        // Never start a sound server of our own: without one the program plays silently.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            while (contextGood(m_context) && pa_context_get_state(m_context) != PA_CONTEXT_READY)
                pa_threaded_mainloop_wait(m_mainloop);
        }
    }
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    *error = QStringLiteral("没有找到声音设备");
    logFailure("no connection to a sound server", m_context, *error);
    return false;
}

void DeviceOutput::disconnectContext()
{
    if (!m_mainloop)
        return;
    {
        Lock lock(m_mainloop);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
    m_mainloop = nullptr;
}

bool DeviceOutput::start(const AudioFormat& format, QString* error)
{
    if (!connectContext(error))
        return false;
    {
        Lock lock(m_mainloop);
        if (m_stream && format == m_format && streamReady())
            return true;
    }
    stop();
    Lock lock(m_mainloop);
    return openStream(format, error);
}

bool DeviceOutput::openStream(const AudioFormat& format, QString* error)
{
    pa_sample_spec sampleSpec;
    sampleSpec.format = PA_SAMPLE_S16LE;
    sampleSpec.rate = uint32_t(format.sampleRate);
    sampleSpec.channels = uint8_t(format.channels);
    pa_channel_map map;
    if (!pa_sample_spec_valid(&sampleSpec) || !pa_channel_map_init_auto(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT)) {
        *error = QStringLiteral("声音设备不支持这种声音格式");
        qCWarning(audioLog).noquote() << "sound device: libpulse takes no" << format.sampleRate << "Hz with"
                                      << format.channels << "channels - the learner reads:" << *error;
        return false;
    }
    m_format = format;
    m_heard.setRate(format.sampleRate);
    m_stream = pa_stream_new(m_context, kAppName, &sampleSpec, &map);
    if (!m_stream) {
        *error = QStringLiteral("无法打开声音设备");
        logFailure("the stream was not made", m_context, *error);
        return false;
    }
    pa_stream_set_state_callback(m_stream, &DeviceOutput::onStreamState, this);
    pa_stream_set_write_callback(m_stream, &DeviceOutput::onWrite, this);
    pa_stream_set_underflow_callback(m_stream, &DeviceOutput::onUnderflow, this);
    pa_stream_set_started_callback(m_stream, &DeviceOutput::onStarted, this);
    pa_stream_set_latency_update_callback(m_stream, &DeviceOutput::onTiming, this);

    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &sampleSpec));
    attr.prebuf = uint32_t(pa_usec_to_bytes(kPrebufferUs, &sampleSpec));
    attr.minreq = uint32_t(pa_usec_to_bytes(kMinimumRequestUs, &sampleSpec));
    attr.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_EARLY_REQUESTS | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) >= 0) {
        while (contextGood(m_context) && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))
               && pa_stream_get_state(m_stream) != PA_STREAM_READY)
            pa_threaded_mainloop_wait(m_mainloop);
    }
    if (!streamReady()) {
        *error = QStringLiteral("无法打开声音设备");
        logFailure("the stream did not connect", m_context, *error);
        closeStream();
        return false;
    }
    m_unanswered = 0;
    const size_t ringBytes = size_t(qint64(format.sampleRate) * kRingMs / 1000 * format.bytesPerFrame());
    m_ring.assign(ringBytes, 0);
    m_ringHead = m_ringFill = 0;
    m_silence.assign(size_t(qint64(format.sampleRate) * kPaddingMs / 1000 * format.bytesPerFrame()), 0);
    m_sent = m_padded = m_padLeft = 0;
    m_heard.flushed();
    return true;
}

void DeviceOutput::closeStream()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    pa_stream_set_started_callback(m_stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_ringHead = m_ringFill = 0;
}

void DeviceOutput::stop()
{
    Lock lock(m_mainloop);
    closeStream();
}

bool DeviceOutput::streamReady() const
{
    return m_stream && contextGood(m_context) && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

bool DeviceOutput::await(pa_operation* operation)
{
    if (!operation)
        return false;
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* mainloop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
        },
        m_mainloop);
    // A server that goes away cancels every operation, which wakes us too.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && contextGood(m_context))
        pa_threaded_mainloop_wait(m_mainloop);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return done;
}

void DeviceOutput::send(pa_operation* operation)
{
    if (!operation)
        return;
    ++m_unanswered;
    pa_operation_unref(operation);
}

void DeviceOutput::flush()
{
    send(pa_stream_flush(m_stream, &DeviceOutput::onSent, this));
    m_ringHead = m_ringFill = 0;
    m_sent = m_padded = m_padLeft = 0;
    m_heard.flushed();
}

qint64 DeviceOutput::bytesFree()
{
    Lock lock(m_mainloop);
    if (!m_stream)
        return 0;
    const qint64 bpf = m_format.bytesPerFrame();
    return qint64(m_ring.size() - m_ringFill) / bpf * bpf;
}

qint64 DeviceOutput::write(const char* data, qint64 bytes)
{
    Lock lock(m_mainloop);
    if (!m_stream)
        return 0;
    const qint64 bpf = m_format.bytesPerFrame();
    const size_t take = size_t(std::min<qint64>(bytes, qint64(m_ring.size() - m_ringFill)) / bpf * bpf);
    size_t done = 0;
    while (done < take) {
        const size_t tail = (m_ringHead + m_ringFill) % m_ring.size();
        const size_t n = std::min(take - done, m_ring.size() - tail);
        std::memcpy(m_ring.data() + tail, data + done, n);
        m_ringFill += n;
        done += n;
    }
    pump();
    return qint64(take);
}

void DeviceOutput::pump()
{
    if (!streamReady())
        return;
    size_t room = pa_stream_writable_size(m_stream);
    if (room == size_t(-1))
        return;
    const size_t bpf = size_t(m_format.bytesPerFrame());
    while (m_ringFill > 0 && room >= bpf) {
        const size_t n = std::min({room, m_ringFill, m_ring.size() - m_ringHead}) / bpf * bpf;
        if (n == 0 || pa_stream_write(m_stream, m_ring.data() + m_ringHead, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        m_ringHead = (m_ringHead + n) % m_ring.size();
        m_ringFill -= n;
        m_sent += qint64(n / bpf);
        room -= n;
    }
    if (m_ringFill > 0 || m_padLeft == 0)
        return;
    const size_t n = std::min(room, size_t(m_padLeft) * bpf) / bpf * bpf;
    if (n > 0 && pa_stream_write(m_stream, m_silence.data(), n, nullptr, 0, PA_SEEK_RELATIVE) >= 0) {
        m_padded += qint64(n / bpf);
        m_padLeft -= qint64(n / bpf);
    }
}

qint64 DeviceOutput::queuedFrames()
{
    Lock lock(m_mainloop);
    if (!streamReady())
        return 0;
    return framesOf(qint64(m_ringFill)) + m_sent - m_heard.heard(m_sent, HeardFrames::Clock::now());
}

void DeviceOutput::drop()
{
    Lock lock(m_mainloop);
    const bool holdsSound = m_sent > 0 || m_padded > 0;
    m_ringHead = m_ringFill = 0;
    m_padLeft = 0;
    if (holdsSound && streamReady())
        flush();
}

// A flush stops the sound, but what the server has already passed on plays
// out (on PulseAudio what its sink holds, unless it can take it back; on
// PipeWire the rest of the cycle under way): after the flush the server's
// write index stands at the first frame not played, and that is where the
// sound goes on.
qint64 DeviceOutput::halt()
{
    Lock lock(m_mainloop);
    if (!streamReady() || (m_sent == 0 && m_padded == 0)) {
        m_ringHead = m_ringFill = 0;
        m_padLeft = 0;
        return 0;
    }
    const qint64 sent = m_sent;
    const qint64 first = firstFrameIndex();
    qint64 next = m_heard.heard(sent, HeardFrames::Clock::now());
    flush();
    if (await(pa_stream_update_timing_info(m_stream, nullptr, nullptr)) && first >= 0) {
        const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
        if (timing && !timing->write_index_corrupt)
            next = std::clamp<qint64>(framesOf(timing->write_index - first), next, sent);
    }
    return next;
}

// Silence after the sound plays its last frames out: PipeWire plays a
// stream a whole cycle at a time. It is never heard as more than silence,
// and the next play flushes it.
void DeviceOutput::drain()
{
    Lock lock(m_mainloop);
    if (m_padLeft == 0 && m_padded == 0)
        m_padLeft = framesOf(qint64(m_silence.size()));
    pump();
}

QString DeviceOutput::failure()
{
    Lock lock(m_mainloop);
    if (!m_stream || streamReady())
        return {};
    const QString lost = QStringLiteral("声音设备已断开");
    logFailure("the stream stopped", m_context, lost);
    return lost;
}
