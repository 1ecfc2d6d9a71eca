#pragma once

#include "ClockOutput.h"

#include <QByteArray>

#include <chrono>

#include <memory>
#include <mutex>
#include <vector>

// Every frame a CaptureOutput let through, readable from any thread.
class CaptureRecording {
public:
    AudioFormat format() const;
    qint64 frames() const;
    // The frame a real-time capture is consuming right now: frames() runs
    // behind it by up to one feeding interval, since the capture records
    // what was consumed only when the audio thread next looks.
    qint64 framesHeardNow() const;
    // Interleaved samples, from frame `from` on.
    std::vector<qint16> samples(qint64 from = 0) const;
    void clear();

    void begin(const AudioFormat& format);
    void append(const char* data, qint64 bytes);
    void noteClock(qint64 queuedFrames, bool consuming);

private:
    mutable std::mutex m_mutex;
    AudioFormat m_format;
    QByteArray m_data;
    qint64 m_queued = 0;
    bool m_consuming = false;
    std::chrono::steady_clock::time_point m_stamp;
};

// Records what would be heard. In real time it behaves like the clock output
// and records each frame as it is consumed, so sound dropped by a seek is not
// recorded; as fast as fed it records everything at once and holds nothing back.
class CaptureOutput : public ClockOutput {
public:
    enum Pace { RealTime, AsFastAsFed };
    CaptureOutput(Pace pace, std::shared_ptr<CaptureRecording> recording);

    bool start(const AudioFormat& format, QString* error) override;
    qint64 bytesFree() override;
    qint64 write(const char* data, qint64 bytes) override;
    qint64 queuedFrames() override;
    void drop() override;
    qint64 halt() override;
    bool isRealTime() const override { return m_pace == RealTime; }

protected:
    void accepted(const char* data, qint64 bytes) override;
    void consumed(qint64 bytes) override;
    void dropped(qint64 bytes) override;
    void clockRead(qint64 queuedFrames, bool consuming) override;

private:
    Pace m_pace;
    std::shared_ptr<CaptureRecording> m_recording;
    QByteArray m_pending; // written, not yet consumed
    qint64 m_fed = 0;     // frames taken as fast as fed since the last drop
};
