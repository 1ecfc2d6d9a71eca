#pragma once

#include "AudioOutput.h"

#include <chrono>

// Consumes sound in real time and plays it nowhere: a machine without a sound
// device still plays, silently, with a moving position. It holds a device-like
// buffer so that the feeding pattern matches the real device.
class ClockOutput : public AudioOutput {
public:
    explicit ClockOutput(int bufferMs = 300);

    bool start(const AudioFormat& format, QString* error) override;
    void stop() override;
    qint64 bytesFree() override;
    qint64 write(const char* data, qint64 bytes) override;
    qint64 queuedFrames() override;
    void drop() override;
    qint64 halt() override;

protected:
    // Called with the bytes that the listener has just heard, oldest first.
    virtual void consumed(qint64 bytes) { Q_UNUSED(bytes); }
    virtual void accepted(const char* data, qint64 bytes) { Q_UNUSED(data); Q_UNUSED(bytes); }
    virtual void dropped(qint64 bytes) { Q_UNUSED(bytes); }
    // After every look at the clock: what is still queued, and whether it is being consumed.
    virtual void clockRead(qint64 queuedFrames, bool consuming) { Q_UNUSED(queuedFrames); Q_UNUSED(consuming); }
    const AudioFormat& format() const { return m_format; }

private:
    void advance();
    void forget();

    using Clock = std::chrono::steady_clock;
    int m_bufferMs;
    AudioFormat m_format;
    qint64 m_queued = 0;  // frames
    qint64 m_written = 0; // frames since the last drop
    Clock::time_point m_last;
    double m_carry = 0; // fraction of a frame consumed but not yet counted
};
