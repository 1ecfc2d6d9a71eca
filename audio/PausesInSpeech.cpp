#include "PausesInSpeech.h"

#include <algorithm>
#include <cmath>

PausesInSpeech::PausesInSpeech(int sampleRate)
    : m_rate(std::max(1, sampleRate)), m_blockFrames(std::max<qint64>(1, qint64(m_rate) * kBlockMs / 1000))
{
}

void PausesInSpeech::add(qint64 firstFrame, const qint16* samples, qint64 frames, int channels)
{
    if (frames <= 0 || channels <= 0 || firstFrame < 0)
        return;
    std::lock_guard lock(m_mutex);
    const qint64 lastBlock = (firstFrame + frames - 1) / m_blockFrames;
    if (qint64(m_level.size()) <= lastBlock)
        m_level.resize(size_t(lastBlock + 1), -1.0f);
    for (qint64 i = 0; i < frames; ++i) {
        const qint64 frame = firstFrame + i;
        const qint64 block = frame / m_blockFrames;
        if (m_level[size_t(block)] >= 0)
            continue; // known already (a loop decodes the same frames again)
        if (block != m_partialBlock || frame != m_partialNext) {
            // A block is summed from its first frame only.
            if (frame % m_blockFrames != 0)
                continue;
            m_partialBlock = block;
            m_partialSum = 0;
        }
        for (int c = 0; c < channels; ++c) {
            const double v = samples[i * channels + c];
            m_partialSum += v * v;
        }
        m_partialNext = frame + 1;
        if (m_partialNext == (block + 1) * m_blockFrames) {
            m_level[size_t(block)] = float(m_partialSum / double(m_blockFrames * channels));
            m_partialBlock = -1;
        }
    }
}

qint64 PausesInSpeech::markInPause(qint64 heardFrame) const
{
    std::lock_guard lock(m_mutex);
    const qint64 blocks = qint64(m_level.size());
    auto blockOf = [this](qint64 frame) { return frame / m_blockFrames; };
    const qint64 first = std::max<qint64>(0, blockOf(heardFrame - qint64(m_rate) * kBeforeMs / 1000));
    const qint64 last = std::min(blocks - 1, blockOf(heardFrame + qint64(m_rate) * kAfterMs / 1000));
    const qint64 shortest = (kShortestPauseMs + kBlockMs - 1) / kBlockMs;
    const qint64 around = kAroundMs / kBlockMs / 2;
    const double below = std::pow(10.0, -kBelowDb / 10); // in power

    // The level of the recording around `middle`: the mean over the known
    // blocks of the 2 s centred there (as much of it as the recording
    // has); none while less than half of that is known.
    auto levelAround = [&](qint64 middle) -> double {
        const qint64 from = std::max<qint64>(0, middle - around), to = std::min(blocks, middle + around);
        double sum = 0;
        qint64 known = 0;
        for (qint64 b = from; b < to; ++b)
            if (m_level[size_t(b)] >= 0) {
                sum += m_level[size_t(b)];
                ++known;
            }
        return known > 0 && known * 2 >= to - from ? sum / double(known) : -1;
    };

    // Runs of blocks each quiet against the level around it, kept when the
    // run as a whole is long enough and quiet against the level around its
    // middle; the quietest wins, the longer of two alike.
    qint64 bestStart = -1, bestEnd = -1;
    double bestLevel = 0;
    qint64 runStart = -1;
    double runSum = 0;
    auto closeRun = [&](qint64 end) {
        if (runStart < 0)
            return;
        const qint64 length = end - runStart;
        const qint64 middle = (runStart + end) / 2;
        const double level = runSum / double(length);
        const double reference = levelAround(middle);
        if (length >= shortest && reference > 0 && level <= reference * below
            && (bestStart < 0 || level < bestLevel || (level == bestLevel && length > bestEnd - bestStart))) {
            bestStart = runStart;
            bestEnd = end;
            bestLevel = level;
        }
        runStart = -1;
        runSum = 0;
    };
    for (qint64 b = first; b <= last; ++b) {
        const float level = m_level[size_t(b)];
        const double reference = level >= 0 ? levelAround(b) : -1;
        const bool quiet = level >= 0 && reference > 0 && level <= reference * below;
        if (quiet) {
            if (runStart < 0)
                runStart = b;
            runSum += level;
        } else {
            closeRun(b);
        }
    }
    closeRun(last + 1);
    if (bestStart < 0)
        return heardFrame;
    return (bestStart * m_blockFrames + bestEnd * m_blockFrames) / 2;
}

qint64 PausesInSpeech::markInPause(const std::vector<qint16>& samples, int channels, int sampleRate, qint64 heardFrame)
{
    PausesInSpeech pauses(sampleRate);
    pauses.add(0, samples.data(), qint64(samples.size()) / std::max(1, channels), channels);
    return pauses.markInPause(heardFrame);
}
