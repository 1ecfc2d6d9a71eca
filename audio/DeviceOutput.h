#pragma once

#include "AudioOutput.h"

#include <sys/time.h>

#include <chrono>
#include <vector>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;

// The system's sound output through the PulseAudio client library (which
// PipeWire's PulseAudio server speaks too).
//
// One connection and one stream per sample format, kept open while the
// format stays the same: a seek or a stop flushes the stream, a pause corks
// it, playing again uncorks it; no stream is made or destroyed between passes.
//
// The audio thread writes into a small ring here; the server takes from the
// ring whenever it asks for sound (the stream's write callback, on the
// library's own thread), so a late feed never starves the device. What is
// queued is the ring plus what lies between the stream's write index and
// the sample being heard now, worked out from the server's timing figures.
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
    void suspend() override;
    void resume() override;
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
    void setCorked(bool corked);
    // Moves sound from the ring into the stream, as much as the server takes now.
    void pump();
    qint64 serverQueuedFrames();
    qint64 unmeasuredServerFrames() const;

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onStarted(pa_stream* stream, void* self);

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format;
    bool m_corked = true;

    // Sound written by the audio thread and not yet taken by the server.
    std::vector<char> m_ring;
    size_t m_ringHead = 0;
    size_t m_ringFill = 0;
    qint64 m_writtenSinceDrop = 0; // frames

    // Once the stream has run dry, only what the sink still holds is left
    // to hear; the server's latency figure would keep counting the sink's
    // whole buffer as ours.
    bool m_ranDry = false;
    std::chrono::steady_clock::time_point m_ranDryAt;
    qint64 m_sinkFramesWhenDry = 0;
    timeval m_startedAt{}; // when the server last said the stream started to sound
};
