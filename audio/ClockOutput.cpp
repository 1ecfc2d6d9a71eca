/*
 * Stands in for a sound device with a steady clock: write() queues whole frames up to m_bufferMs
 * of capacity, and every advance() counts as heard the frames whose time has passed since the last
 * look. Subclasses learn of each step through accepted, consumed, dropped and clockRead. start()
 * must come first, since the format sets the rate and frame size that every count uses.
 */
#include "ClockOutput.h"

#include <algorithm>

ClockOutput::ClockOutput(int bufferMs) : m_bufferMs(bufferMs) {}

bool ClockOutput::start(const AudioFormat& format, QString* error)
{
    Q_UNUSED(error);
    m_format = format;
    m_queued = 0;
    m_written = 0;
    m_carry = 0;
    m_last = Clock::now();
    return true;
}

void ClockOutput::stop()
{
    drop();
}

void ClockOutput::advance()
{
    const Clock::time_point now = Clock::now();
    if (m_queued > 0) {
        // The fraction of a frame left from the last look is kept: at 44100 Hz, 1 ms gives 44.1
        // frames, 44 counted and 0.1 carried.
        const double frames = std::chrono::duration<double>(now - m_last).count() * m_format.sampleRate + m_carry;
        const qint64 whole = std::min<qint64>(m_queued, qint64(frames));
        m_carry = whole == m_queued ? 0 : frames - double(whole);
        m_queued -= whole;
        if (whole > 0)
            consumed(whole * m_format.bytesPerFrame());
    } else {
        // With nothing queued, idle time is not credited to sound written later.
        m_carry = 0;
    }
    m_last = now;
    clockRead(m_queued, true);
}

qint64 ClockOutput::bytesFree()
{
    advance();
    // At 44100 Hz and 300 ms this is 13230 frames, 52920 bytes in stereo.
    const qint64 capacity = qint64(m_format.sampleRate) * m_bufferMs / 1000;
    return std::max<qint64>(0, capacity - m_queued) * m_format.bytesPerFrame();
}

qint64 ClockOutput::write(const char* data, qint64 bytes)
{
    // Rounds down to whole frames: 4103 bytes of stereo take 4100.
    const qint64 take = std::min(bytes, bytesFree()) / m_format.bytesPerFrame() * m_format.bytesPerFrame();
    if (take <= 0)
        return 0;
    m_queued += take / m_format.bytesPerFrame();
    m_written += take / m_format.bytesPerFrame();
    accepted(data, take);
    return take;
}

qint64 ClockOutput::queuedFrames()
{
    advance();
    return m_queued;
}

void ClockOutput::drop()
{
    advance();
    forget();
}

// Nothing more is consumed between the look at the clock and forgetting
// the rest: the frames heard are exactly those counted.
qint64 ClockOutput::halt()
{
    advance();
    const qint64 heard = m_written - m_queued;
    forget();
    return heard;
}

void ClockOutput::forget()
{
    dropped(m_queued * m_format.bytesPerFrame());
    m_queued = 0;
    m_written = 0;
    m_carry = 0;
}
