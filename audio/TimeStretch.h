#pragma once

#include "AudioFormat.h"

#include <QtGlobal>

#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

// Plays sound slower or faster with its pitch kept (Rubber Band in its
// real-time mode), one segment at a time. A segment is a run of consecutive
// frames of the recording: a play from some frame, one pass of a repeated
// stretch, a recording that follows another. Each starts fresh, padded as
// the library prescribes, so that its first frame out is the sound of its
// first frame in, with nothing of what came before; and each ends with
// exactly outputFrames(n) frames out for its n frames in, so that a pass
// lasts its length divided by the speed to the frame.
//
// Output frame k of a segment plays its frame sourceOffset(k): the stretcher
// keeps its ratio, so this holds to well within a window's length.
//
// The library is fed in blocks of a fixed size from the start of each
// segment, whatever sizes the caller hands over: the same frames in give
// the same frames out, bit for bit, and so every pass of a stretch sounds
// the same.
class TimeStretch {
public:
    // The stretcher's two engines: the finer (R3) sounds better and costs
    // more; the faster (R2) is the library's older one.
    enum class Engine { Finer, Faster };

    // The engine used unless a caller asks for one: the faster, unless the
    // environment's VOREL_TIME_STRETCH says "finer" (for measuring the two).
    static Engine defaultEngine();

    TimeStretch(const AudioFormat& format, int percent, Engine engine = defaultEngine());
    ~TimeStretch();
    TimeStretch(const TimeStretch&) = delete;
    TimeStretch& operator=(const TimeStretch&) = delete;

    int percent() const { return m_percent; }
    const AudioFormat& format() const { return m_format; }

    // Frames out for `sourceFrames` frames in, and the frame in that output
    // frame `frame` plays, at `percent` hundredths of the recording's speed.
    static qint64 outputFrames(qint64 sourceFrames, int percent);
    static qint64 sourceOffset(qint64 frame, int percent);

    // Starts a new segment, forgetting anything of the one before.
    void begin();
    // The segment's next `frames` frames.
    void push(const qint16* data, qint64 frames);
    // No more frames follow in this segment: the rest of its output is made.
    void finish();
    // Forgets the segment: nothing more of it comes out.
    void close();
    // Whether a segment has begun and not yet given out all its frames.
    bool isOpen() const { return m_open; }
    // Frames in and out of the segment so far.
    qint64 pushed() const { return m_pushed; }
    qint64 pulled() const { return m_pulled; }
    // Frames out ready to be taken.
    qint64 available() const;
    // Takes up to `maxFrames` frames out.
    qint64 pull(qint16* out, qint64 maxFrames);

private:
    std::unique_ptr<RubberBand::RubberBandStretcher> makeStretcher() const;
    void processBlock(const float* interleaved);
    void retrieve();
    void closeIfDone();

    AudioFormat m_format;
    int m_percent;
    Engine m_engine;
    std::unique_ptr<RubberBand::RubberBandStretcher> m_stretcher;
    bool m_begun = false;             // a segment has begun on m_stretcher
    std::vector<float> m_block;       // interleaved frames waiting for a whole block
    std::vector<float> m_recent;      // the segment's last frames, for its tail
    std::vector<std::vector<float>> m_planes;
    std::vector<qint16> m_out;        // interleaved frames out, from m_outAt on
    size_t m_outAt = 0;
    qint64 m_toSkip = 0;              // the start delay still to be dropped
    qint64 m_pushed = 0;
    qint64 m_made = 0;                // frames out kept so far in the segment
    qint64 m_pulled = 0;
    qint64 m_target = -1;             // frames out of the segment, once finished
    bool m_open = false;
};
