#pragma once

#include "AudioOutput.h"
#include "HeardFrames.h"

#include <vector>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;

// The system's sound output through the PulseAudio client library (which
// PipeWire's PulseAudio server speaks too).
//
// One connection and one stream per sample format, kept open while the
// format stays the same: a seek, a stop or a pause flushes the stream, which
// is never corked; no stream is made or destroyed between passes.
//
// The audio thread writes into a small ring here; the server takes from the
// ring whenever it asks for sound (the stream's write callback, on the
// library's own thread), so a late feed never starves the device. What is
// queued is the ring plus what the server holds and the listener has not
// heard yet (HeardFrames, from the server's reports).
//
// Built on what both PulseAudio and PipeWire's PulseAudio server do, not on
// either one's particulars. PipeWire plays a stream a whole graph cycle at a
// time and keeps back a last piece shorter than a cycle until more comes, so
// the end of the sound is followed by silence (drain()) rather than by the
// server's drain, which PipeWire 0.3 gets wrong when the stream is flushed
// around it (the next sound lost its first cycle, or never started). Nor is
// the stream ever corked: PipeWire 0.3 loses the first cycle of sound after
// an uncork about once in forty starts, and a flushed stream waits for sound
// just as well. A flush is sent without waiting for the server, whose
// reports are ignored until it has answered, since they tell of the stream
// as it was before.
//
// Threads: the audio thread calls the AudioOutput functions; libpulse's
// thread runs the callbacks, which hold libpulse's lock (Lock) already. The
// destructor may run on the window's thread once the audio thread has ended.
class DeviceOutput : public AudioOutput {
public:
    DeviceOutput();
    ~DeviceOutput() override;
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    bool start(const AudioFormat& format, QString* error) override;
    void stop() override;
    qint64 bytesFree() override;
    qint64 write(const char* data, qint64 bytes) override;
    qint64 queuedFrames() override;
    void drop() override;
    qint64 halt() override;
    void drain() override;
    QString failure() override;

private:
    class Lock;

    bool connectContext(QString* error);
    void disconnectContext();
    bool openStream(const AudioFormat& format, QString* error);
    void closeStream();
    bool streamReady() const;
    // Waits for a server operation to complete; false if it failed or the server went away.
    bool await(pa_operation* operation);
    // Sends an operation that changes the stream, without waiting: reports
    // from the server before its answer are about the stream as it was.
    void send(pa_operation* operation);
    // Flushes the stream: the sound handed over since the last flush is forgotten.
    void flush();
    // Moves sound from the ring into the stream, as much as the server takes
    // now; after drain(), then the silence that plays the last of it out.
    void pump();
    // The server's index of the first frame handed over since the last
    // flush, from its timing figures; -1 while they do not tell.
    qint64 firstFrameIndex() const;
    qint64 framesOf(qint64 bytes) const { return bytes / m_format.bytesPerFrame(); }

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onStarted(pa_stream* stream, void* self);
    static void onTiming(pa_stream* stream, void* self);
    static void onSent(pa_stream* stream, int success, void* self);

    // Set and cleared by the audio thread only while libpulse's thread is not
    // running (before its start, after its stop); that thread's callbacks read it.
    pa_threaded_mainloop* m_mainloop = nullptr;
    // Set and cleared by the audio thread, under the lock; libpulse's thread
    // reads them under the lock.
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format; // the stream's; read by the callbacks to count frames

    // The audio thread and libpulse's thread, both only under the lock:
    int m_unanswered = 0; // operations sent (audio thread) and not yet answered (onSent)
    // Sound written by the audio thread and not yet taken by the server (pump(), on either thread).
    std::vector<char> m_ring;
    size_t m_ringHead = 0;
    size_t m_ringFill = 0;
    qint64 m_sent = 0;    // frames of sound handed to the server since the last flush
    qint64 m_padded = 0;  // frames of silence handed over after them
    qint64 m_padLeft = 0; // frames of silence still to hand over
    std::vector<char> m_silence; // sized by openStream(), read by pump()
    HeardFrames m_heard;  // told by the callbacks, asked by the audio thread
};
