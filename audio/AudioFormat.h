#pragma once

#include <QtGlobal>

// The shape of decoded sound as the layer hands it on: interleaved signed
// 16-bit samples at the recording's own rate, mono or stereo.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;

    int bytesPerFrame() const { return channels * 2; }
    bool isValid() const { return sampleRate > 0 && channels > 0; }
    bool operator==(const AudioFormat&) const = default;

    // Milliseconds and frames map onto each other so that msOf(frameOf(ms)) == ms:
    // a range played To some millisecond reports exactly that millisecond at its end.
    qint64 frameOf(qint64 ms) const
    {
        return ms <= 0 ? 0 : (ms * sampleRate + 999) / 1000;
    }
    qint64 msOf(qint64 frame) const
    {
        return frame <= 0 || sampleRate <= 0 ? 0 : frame * 1000 / sampleRate;
    }
};
