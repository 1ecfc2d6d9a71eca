#pragma once

#include <QString>

#include <vector>

class CaptureRecording;

// Interleaved 16-bit sound held in memory, as the benchmarks compare it.
struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<qint16> samples;

    qint64 frames() const { return channels > 0 ? qint64(samples.size()) / channels : 0; }
    bool sameFrame(qint64 frame, const Pcm& other, qint64 otherFrame) const
    {
        for (int c = 0; c < channels; ++c)
            if (samples[size_t(frame * channels + c)] != other.samples[size_t(otherFrame * channels + c)])
                return false;
        return true;
    }
};

// Everything a capture output recorded.
Pcm capturedPcm(const CaptureRecording& recording);
// Reads a 16-bit PCM wav file, as ffmpeg and mpv write them; false with a reason otherwise.
bool readWav(const QString& path, Pcm* pcm, QString* error);
// The whole recording through a Decoder opened fresh and read from frame 0.
bool decodeStraight(const QString& path, Pcm* pcm, QString* error);
