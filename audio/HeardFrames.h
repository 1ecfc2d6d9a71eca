#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>
#include <vector>

// How much of the sound handed to a sound server since the last flush the
// listener has heard, worked out from what the server reports: that the
// stream started to sound, that it stands (corked, or run dry), and timing
// figures.
//
// The figures come in two dialects. PulseAudio's read index, less its sink's
// latency, is the frame being heard when the figure was taken. PipeWire's
// PulseAudio server moves its read index a whole graph cycle at a time and
// reports the end of the cycle being played, with no sink latency: up to a
// cycle (11.6 ms at 512 frames) ahead of what is heard. A PulseAudio figure
// taken while its sink is late (a busy machine) lags by that lateness; a
// PipeWire figure never lags. So the highest of the recent figures, each run
// on at the sample rate, is the frame heard on PulseAudio, and at most a
// cycle ahead of it on PipeWire. Both servers also say when a stream starts
// to sound after it stood, to within a fraction of a millisecond
// (PulseAudio not after a flush); from then on the stream moves at the
// sample rate, which is exact where PipeWire's figures are not. The frame
// heard is the lower of the two.
//
// Frames are counted from the last flush. Not thread-safe: the owner locks.
class HeardFrames {
public:
    using Clock = std::chrono::steady_clock;

    void setRate(int rate) { m_rate = rate; }

    // The stream was flushed: nothing handed over since has been heard, and
    // it stands until the server says it sounds.
    void flushed();
    // The stream stands at `next`, the frame it will go on from; the sink
    // still plays the `sinkFrames` before it (from `at` on).
    void stopped(qint64 next, qint64 sinkFrames, Clock::time_point at);
    // The server says the stream started to sound at `at`, from where it stood.
    void started(Clock::time_point at);
    // A timing figure: `frame` was being heard at `at`, or a little later.
    // A figure of a stream that was not playing says nothing new.
    void measured(qint64 frame, bool playing, Clock::time_point at);

    // The frames heard at `now` of the `sent` handed over since the flush.
    qint64 heard(qint64 sent, Clock::time_point now) const;
    // Whether the stream sounds (the heard frame moves on with time).
    bool isMoving() const { return m_moving; }

private:
    struct Mark {
        Clock::time_point at;
        qint64 frame;
    };
    qint64 framesBetween(Clock::time_point from, Clock::time_point to) const;
    qint64 runOn(const Mark& mark, Clock::time_point now) const;
    qint64 standing(Clock::time_point now) const;

    int m_rate = 0;
    bool m_moving = false;
    // While standing: the next frame, and what the sink still held then.
    Mark m_stand{};
    qint64 m_sinkFrames = 0;
    // While moving: where it started (if the server said so), and the figures since.
    std::optional<Mark> m_start;
    std::vector<Mark> m_figures;
};
