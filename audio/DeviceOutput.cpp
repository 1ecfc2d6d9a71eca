#include "DeviceOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace {
// The server's buffer for the stream. A flush empties it and a cork holds
// it, so its size is never heard; what it buys is slack: on a busy machine a
// request from the server was seen answered 130 to 300 ms late, and with
// tens of ms here that was heard as silence. With early requests the sink
// itself holds only about one request, which is what a flush cannot take back.
constexpr pa_usec_t kTargetLatencyUs = 500000;
constexpr pa_usec_t kMinimumRequestUs = 20000;
// A flushed stream starts sounding as soon as this much has arrived.
constexpr pa_usec_t kPrebufferUs = 5000;
// What the audio thread may write ahead of the server: it tops up every
// 20 ms, so this bridges a late wake-up several times over.
constexpr int kRingMs = 150;

const char* const kAppName = "Vorel复读机";

bool contextGood(pa_context* context)
{
    return context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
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

void DeviceOutput::onContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<DeviceOutput*>(self)->m_mainloop, 0);
}

void DeviceOutput::onStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<DeviceOutput*>(self)->m_mainloop, 0);
}

void DeviceOutput::onWrite(pa_stream*, size_t, void* self)
{
    static_cast<DeviceOutput*>(self)->pump();
}

// The stream sounds again (after a flush, an underrun or when first
// filled): the figures the library interpolates from were taken while it
// stood still, and it would not move on from them until the next update.
void DeviceOutput::onStarted(pa_stream* stream, void* self)
{
    pa_gettimeofday(&static_cast<DeviceOutput*>(self)->m_startedAt);
    if (pa_operation* operation = pa_stream_update_timing_info(stream, nullptr, nullptr))
        pa_operation_unref(operation);
}

void DeviceOutput::onUnderflow(pa_stream* stream, void* self)
{
    auto* output = static_cast<DeviceOutput*>(self);
    // An underflow reported for an index we have since written past (a
    // flushed stream refilled at once) is over already.
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (!timing || timing->write_index_corrupt || pa_stream_get_underflow_index(stream) < timing->write_index
        || output->m_ringFill > 0)
        return;
    output->m_ranDry = true;
    output->m_ranDryAt = std::chrono::steady_clock::now();
    output->m_sinkFramesWhenDry = qint64(timing->sink_usec) * output->m_format.sampleRate / 1000000;
}

bool DeviceOutput::connectContext(QString* error)
{
    if (contextGood(m_context) && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    disconnectContext();
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop || pa_threaded_mainloop_start(m_mainloop) < 0) {
        *error = QStringLiteral("无法打开声音设备");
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
        return false;
    }
    m_format = format;
    m_stream = pa_stream_new(m_context, kAppName, &sampleSpec, &map);
    if (!m_stream) {
        *error = QStringLiteral("无法打开声音设备");
        return false;
    }
    pa_stream_set_state_callback(m_stream, &DeviceOutput::onStreamState, this);
    pa_stream_set_write_callback(m_stream, &DeviceOutput::onWrite, this);
    pa_stream_set_underflow_callback(m_stream, &DeviceOutput::onUnderflow, this);
    pa_stream_set_started_callback(m_stream, &DeviceOutput::onStarted, this);

    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &sampleSpec));
    attr.prebuf = uint32_t(pa_usec_to_bytes(kPrebufferUs, &sampleSpec));
    attr.minreq = uint32_t(pa_usec_to_bytes(kMinimumRequestUs, &sampleSpec));
    attr.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_EARLY_REQUESTS | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) >= 0) {
        while (contextGood(m_context) && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))
               && pa_stream_get_state(m_stream) != PA_STREAM_READY)
            pa_threaded_mainloop_wait(m_mainloop);
    }
    if (!streamReady()) {
        *error = QStringLiteral("无法打开声音设备");
        closeStream();
        return false;
    }
    m_corked = true;
    const size_t ringBytes = size_t(qint64(format.sampleRate) * kRingMs / 1000 * format.bytesPerFrame());
    m_ring.assign(ringBytes, 0);
    m_ringHead = m_ringFill = 0;
    m_writtenSinceDrop = 0;
    m_ranDry = false;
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
    if (take > 0)
        m_ranDry = false;
    m_writtenSinceDrop += qint64(take) / bpf;
    pump();
    return qint64(take);
}

void DeviceOutput::pump()
{
    if (!streamReady() || m_ringFill == 0)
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
        room -= n;
    }
}

// Frames between the stream's write index and the sample being heard now.
qint64 DeviceOutput::serverQueuedFrames()
{
    if (m_ranDry) {
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_ranDryAt).count();
        return std::max<qint64>(0, m_sinkFramesWhenDry - qint64(since * m_format.sampleRate));
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt)
        return unmeasuredServerFrames();
    // The server's figures are stamped with the moment it took them (its
    // clock is ours on this machine): the read index moves on from there at
    // the sample rate while the stream plays, and the sink holds sink_usec
    // of it before it is heard. The library's own interpolation also adds
    // the request's time in transit, which a busy server makes tens of ms.
    // A corked stream plays nothing more of ours than the sink already took,
    // and the sink plays that out (or gives it back, if it can rewind, which
    // moves the read index back): all before the read index is heard.
    const double bytesPerUs = double(m_format.sampleRate) * m_format.bytesPerFrame() / 1e6;
    double heard = double(timing->read_index);
    if (!m_corked) {
        timeval anchor = timing->timestamp;
        bool moving = timing->playing;
        // Started since these figures were taken: it moves from then on.
        if (!moving && m_startedAt.tv_sec && pa_timeval_cmp(&m_startedAt, &anchor) > 0) {
            anchor = m_startedAt;
            moving = true;
        }
        if (moving) {
            heard = std::min(heard + double(pa_timeval_age(&anchor)) * bytesPerUs, double(timing->write_index));
            heard -= double(timing->sink_usec) * bytesPerUs;
        }
    }
    return std::max<qint64>(0, qint64(double(timing->write_index) - heard)) / m_format.bytesPerFrame();
}

// A flush leaves the library's figures unusable until the next timing
// update, which a busy server answers late. Till then everything sent since
// the flush counts as queued, less what has played since the stream sounded
// again: the position then never runs ahead of the sound.
qint64 DeviceOutput::unmeasuredServerFrames() const
{
    const qint64 sent = std::max<qint64>(0, m_writtenSinceDrop - qint64(m_ringFill) / m_format.bytesPerFrame());
    qint64 played = 0;
    if (!m_corked && m_startedAt.tv_sec)
        played = qint64(double(pa_timeval_age(&m_startedAt)) * m_format.sampleRate / 1e6);
    return std::max<qint64>(0, sent - played);
}

qint64 DeviceOutput::queuedFrames()
{
    Lock lock(m_mainloop);
    if (!streamReady())
        return 0;
    // Nothing written before the last flush is queued any more, whatever
    // figures from before it the server's answer still reflects.
    return std::min(m_writtenSinceDrop, qint64(m_ringFill) / m_format.bytesPerFrame() + serverQueuedFrames());
}

void DeviceOutput::drop()
{
    Lock lock(m_mainloop);
    const bool holdsSound = m_writtenSinceDrop > 0;
    m_ringHead = m_ringFill = 0;
    m_writtenSinceDrop = 0;
    m_ranDry = false;
    m_startedAt = {};
    // Every server round trip can cost tens of ms on a busy machine, and the
    // wave loop drops twice per pass (close, then play): skip the second.
    // The figures stay stale until the library's next timing update; the
    // count of frames written since keeps them from mattering.
    if (holdsSound && streamReady())
        await(pa_stream_flush(m_stream, nullptr, nullptr));
}

void DeviceOutput::setCorked(bool corked)
{
    Lock lock(m_mainloop);
    if (!streamReady() || m_corked == corked)
        return;
    m_corked = corked;
    m_startedAt = {};
    await(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
    // A cork may take back what the sink held (on sinks that can rewind):
    // ask where it now stands, which is where the paused position reads.
    if (corked)
        await(pa_stream_update_timing_info(m_stream, nullptr, nullptr));
    else
        pump();
}

void DeviceOutput::suspend()
{
    setCorked(true);
}

void DeviceOutput::resume()
{
    setCorked(false);
}

QString DeviceOutput::failure()
{
    Lock lock(m_mainloop);
    if (m_stream && !streamReady())
        return QStringLiteral("声音设备已断开");
    return {};
}
