#pragma once

#include <QtGlobal>

#include <mutex>
#include <vector>

// Finds the pauses of speech in a recording, so that a mark taken by ear a
// moment late lands in the pause after a sentence rather than in the next
// word. The level of the recording is kept in blocks of 5 ms as it is
// decoded (add()), and a mark is moved by markInPause() from that alone, in
// well under a millisecond: the loop starts as soon as it would without it.
//
// Thread-safe: the audio thread adds what it decodes while the window's
// thread asks for a mark.
class PausesInSpeech {
public:
    static constexpr int kBlockMs = 5;
    // Where a pause is looked for, around the frame heard at the press.
    static constexpr int kBeforeMs = 400;
    static constexpr int kAfterMs = 50;
    // A pause is at least this long, and this far below the level of the
    // recording around it (the 2 s centred on the pause's middle).
    static constexpr int kShortestPauseMs = 60;
    static constexpr double kBelowDb = 20;
    static constexpr int kAroundMs = 2000;

    explicit PausesInSpeech(int sampleRate);

    // Frames [firstFrame, firstFrame + frames) of the recording, interleaved.
    // Frames seen before are skipped; a block counts once all its frames were seen.
    void add(qint64 firstFrame, const qint16* samples, qint64 frames, int channels);

    // The middle of the quietest pause between kBeforeMs before `heardFrame`
    // and kAfterMs after it, or `heardFrame` itself where there is none:
    // no stretch of kShortestPauseMs kBelowDb under the level around it, or
    // too little of the recording around it decoded yet to tell.
    qint64 markInPause(qint64 heardFrame) const;

    // The same for a whole recording given as one array (the tests' way in).
    static qint64 markInPause(const std::vector<qint16>& samples, int channels, int sampleRate, qint64 heardFrame);

private:
    const int m_rate;
    const qint64 m_blockFrames;
    mutable std::mutex m_mutex;
    // Per block: the mean square of its samples, or a negative number while not all are known.
    std::vector<float> m_level;
    // The block being summed, the frame it needs next, and its sum so far.
    qint64 m_partialBlock = -1;
    qint64 m_partialNext = 0;
    double m_partialSum = 0;
};
