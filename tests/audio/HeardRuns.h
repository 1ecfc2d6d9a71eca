#pragma once

#include <QtGlobal>

#include <vector>

// Locates a recording of what was heard in the source it was played from.
// The source must be white noise (every few frames unique, no zero samples,
// see Fixtures::whiteNoise), so that any stretch of a few frames names its place.
namespace HeardRuns {

constexpr qint64 Silence = -1;  // all-zero frames
constexpr qint64 Foreign = -2;  // sound found nowhere in the source

struct Run {
    qint64 at;           // first recording frame
    qint64 frames;
    qint64 sourceFrame;  // source frame heard at `at`, or Silence, or Foreign
    bool operator==(const Run&) const = default;
};

// The recording as runs in recording order. Consecutive frames that continue
// the same stretch of the source form one run: a seek, a restart or a lost
// frame starts a new one. Both inputs are interleaved with `channels` samples
// per frame. A piece of source shorter than about a dozen frames is reported
// as Foreign.
std::vector<Run> locate(const std::vector<qint16>& recording, const std::vector<qint16>& source, int channels);

// The source frame heard at `recordingFrame`, or -1 in silence, foreign sound
// or past the end.
qint64 sourceFrameAt(const std::vector<Run>& runs, qint64 recordingFrame);

} // namespace HeardRuns
