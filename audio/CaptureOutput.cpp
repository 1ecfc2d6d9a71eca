/*
 * Records what a CaptureOutput lets through into a CaptureRecording that other threads read, each
 * recording method holding the recording's mutex. In real time the ClockOutput base paces the
 * sound: written bytes wait in m_pending, move into the recording only as consumed() reports them
 * heard, and are discarded by dropped(). clockRead() stamps the queue so that framesHeardNow() can
 * estimate the moment between looks. As fast as fed, write() appends at once, bytesFree() offers 1
 * MiB, nothing is ever queued, and halt() returns the frames fed since the last drop.
 */
#include "CaptureOutput.h"

#include <algorithm>
#include <cstring>

AudioFormat CaptureRecording::format() const
{
    std::lock_guard lock(m_mutex);
    return m_format;
}

qint64 CaptureRecording::frames() const
{
    std::lock_guard lock(m_mutex);
    return m_format.isValid() ? m_data.size() / m_format.bytesPerFrame() : 0;
}

qint64 CaptureRecording::framesHeardNow() const
{
    std::lock_guard lock(m_mutex);
    if (!m_format.isValid())
        return 0;
    const qint64 recorded = m_data.size() / m_format.bytesPerFrame();
    if (!m_consuming)
        return recorded;
    // Estimates how much of the queue has played since the last look, capped at what was queued:
    // at 44100 Hz, 0.1 s gives 4410 frames, but with 3000 queued only 3000 are added.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_stamp).count();
    return recorded + std::min(m_queued, qint64(elapsed * m_format.sampleRate));
}

void CaptureRecording::noteClock(qint64 queuedFrames, bool consuming)
{
    std::lock_guard lock(m_mutex);
    m_queued = queuedFrames;
    m_consuming = consuming;
    m_stamp = std::chrono::steady_clock::now();
}

std::vector<qint16> CaptureRecording::samples(qint64 from) const
{
    std::lock_guard lock(m_mutex);
    if (!m_format.isValid())
        return {};
    // A `from` past the end clamps the offset to the data's size, so the result is empty rather
    // than out of range.
    const qint64 offset = std::min<qint64>(from * m_format.bytesPerFrame(), m_data.size());
    std::vector<qint16> out(size_t((m_data.size() - offset) / 2));
    // An empty vector's data() may be null, which memcpy must never be given.
    if (!out.empty())
        std::memcpy(out.data(), m_data.constData() + offset, out.size() * 2);
    return out;
}

void CaptureRecording::clear()
{
    std::lock_guard lock(m_mutex);
    m_data.clear();
}

void CaptureRecording::begin(const AudioFormat& format)
{
    std::lock_guard lock(m_mutex);
    m_format = format;
}

void CaptureRecording::append(const char* data, qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_data.append(data, bytes);
}

CaptureOutput::CaptureOutput(Pace pace, std::shared_ptr<CaptureRecording> recording)
    : m_pace(pace), m_recording(std::move(recording))
{
}

bool CaptureOutput::start(const AudioFormat& format, QString* error)
{
    m_pending.clear();
    m_recording->begin(format);
    return ClockOutput::start(format, error);
}

qint64 CaptureOutput::bytesFree()
{
    // As fast as fed, no device-sized limit applies, and the base clock is never consulted for
    // room.
    return m_pace == AsFastAsFed ? qint64(1) << 20 : ClockOutput::bytesFree();
}

qint64 CaptureOutput::write(const char* data, qint64 bytes)
{
    if (m_pace == RealTime)
        return ClockOutput::write(data, bytes);
    m_recording->append(data, bytes);
    // Counted for halt(), which reports these frames as heard, since nothing of them is held back.
    m_fed += bytes / format().bytesPerFrame();
    return bytes;
}

void CaptureOutput::drop()
{
    m_fed = 0;
    ClockOutput::drop();
}

qint64 CaptureOutput::halt()
{
    if (m_pace == RealTime)
        return ClockOutput::halt();
    const qint64 heard = m_fed;
    m_fed = 0;
    return heard;
}

qint64 CaptureOutput::queuedFrames()
{
    return m_pace == AsFastAsFed ? 0 : ClockOutput::queuedFrames();
}

void CaptureOutput::accepted(const char* data, qint64 bytes)
{
    m_pending.append(data, bytes);
}

void CaptureOutput::consumed(qint64 bytes)
{
    // The base reports bytes oldest first, and accepted() appended exactly what write() took, so
    // the front of m_pending is the sound just heard.
    m_recording->append(m_pending.constData(), bytes);
    m_pending.remove(0, bytes);
}

void CaptureOutput::clockRead(qint64 queuedFrames, bool consuming)
{
    if (m_pace == RealTime)
        m_recording->noteClock(queuedFrames, consuming);
}

void CaptureOutput::dropped(qint64 bytes)
{
    Q_UNUSED(bytes);
    m_pending.clear();
}
