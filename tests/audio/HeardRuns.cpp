#include "HeardRuns.h"

#include <algorithm>
#include <cstring>

namespace HeardRuns {

namespace {

// Every Stride-th source frame starts an indexed window of Window frames, so
// a recording frame is found by trying the Stride windows that start at it
// and after it: the index stays small (minutes of source fit in a few MB) and
// a piece of source is found once it is Stride + Window frames long.
constexpr qint64 Stride = 8;

class SourceIndex {
public:
    SourceIndex(const std::vector<qint16>& source, int channels)
        : m_source(source.data())
        , m_frames(qint64(source.size()) / channels)
        , m_channels(channels)
        , m_window(std::max<qint64>(4, 8 / channels))  // at least 8 samples: 4 stereo frames of noise never repeat
    {
        const qint64 entries = m_frames >= m_window ? (m_frames - m_window) / Stride + 1 : 0;
        quint64 size = 16;
        while (size < quint64(entries) * 2)
            size *= 2;
        m_mask = size - 1;
        m_slots.assign(size, 0);
        for (qint64 f = 0; f + m_window <= m_frames; f += Stride) {
            quint64 slot = hash(m_source + f * m_channels) & m_mask;
            while (m_slots[slot])
                slot = (slot + 1) & m_mask;
            m_slots[slot] = quint32(f / Stride + 1);
        }
    }

    qint64 window() const { return m_window; }

    // The indexed source frame whose window holds the same samples as `samples`, or -1.
    qint64 find(const qint16* samples) const
    {
        const size_t bytes = size_t(m_window * m_channels) * sizeof(qint16);
        for (quint64 slot = hash(samples) & m_mask; m_slots[slot]; slot = (slot + 1) & m_mask) {
            const qint64 frame = qint64(m_slots[slot] - 1) * Stride;
            if (std::memcmp(m_source + frame * m_channels, samples, bytes) == 0)
                return frame;
        }
        return -1;
    }

private:
    quint64 hash(const qint16* samples) const
    {
        quint64 h = 0x9E3779B97F4A7C15ull;
        for (qint64 i = 0; i < m_window * m_channels; ++i)
            h = (h ^ quint16(samples[i])) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 31);
    }

    const qint16* m_source;
    qint64 m_frames;
    int m_channels;
    qint64 m_window;
    quint64 m_mask = 0;
    std::vector<quint32> m_slots;  // indexed window number + 1; 0 marks a free slot
};

} // namespace

std::vector<Run> locate(const std::vector<qint16>& recording, const std::vector<qint16>& source, int channels)
{
    const SourceIndex index(source, channels);
    const qint64 recFrames = qint64(recording.size()) / channels;
    const qint64 srcFrames = qint64(source.size()) / channels;
    const qint16* rec = recording.data();
    const qint16* src = source.data();

    auto silent = [&](qint64 frame) {
        for (int c = 0; c < channels; ++c)
            if (rec[frame * channels + c] != 0)
                return false;
        return true;
    };
    // How many frames from rec[r] on equal those from src[s] on, up to `limit`.
    auto sameFrames = [&](qint64 r, qint64 s, qint64 limit) {
        constexpr qint64 Chunk = 1024;
        qint64 n = 0;
        while (n + Chunk <= limit
               && std::memcmp(rec + (r + n) * channels, src + (s + n) * channels,
                              size_t(Chunk * channels) * sizeof(qint16)) == 0)
            n += Chunk;
        while (n < limit
               && std::memcmp(rec + (r + n) * channels, src + (s + n) * channels, size_t(channels) * sizeof(qint16)) == 0)
            ++n;
        return n;
    };
    // The source frame that recording frame r continues into for at least a
    // full window, or -1.
    auto sourceOf = [&](qint64 r) -> qint64 {
        for (qint64 j = 0; j < Stride && r + j + index.window() <= recFrames; ++j) {
            const qint64 found = index.find(rec + (r + j) * channels);
            if (found >= j && sameFrames(r, found - j, j) == j)
                return found - j;
        }
        return -1;
    };

    std::vector<Run> runs;
    qint64 r = 0;
    while (r < recFrames) {
        if (silent(r)) {
            qint64 end = r + 1;
            while (end < recFrames && silent(end))
                ++end;
            runs.push_back({r, end - r, Silence});
            r = end;
            continue;
        }
        if (const qint64 s = sourceOf(r); s >= 0) {
            const qint64 n = sameFrames(r, s, std::min(recFrames - r, srcFrames - s));
            runs.push_back({r, n, s});
            r += n;
            continue;
        }
        if (!runs.empty() && runs.back().sourceFrame == Foreign)
            ++runs.back().frames;
        else
            runs.push_back({r, 1, Foreign});
        ++r;
    }
    return runs;
}

qint64 sourceFrameAt(const std::vector<Run>& runs, qint64 recordingFrame)
{
    auto after = std::upper_bound(runs.begin(), runs.end(), recordingFrame,
                                  [](qint64 frame, const Run& run) { return frame < run.at; });
    if (after == runs.begin())
        return -1;
    const Run& run = *(after - 1);
    if (run.sourceFrame < 0 || recordingFrame >= run.at + run.frames)
        return -1;
    return run.sourceFrame + (recordingFrame - run.at);
}

} // namespace HeardRuns
