#pragma once

#include "AudioOutput.h"

class QAudioSink;
class QIODevice;

// The system's default sound output through QAudioSink (PulseAudio or
// PipeWire on Linux), fed in push mode from the audio thread.
class DeviceOutput : public AudioOutput {
public:
    DeviceOutput();
    ~DeviceOutput() override;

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
    AudioFormat m_format;
    QAudioSink* m_sink = nullptr;
    QIODevice* m_io = nullptr;
};
