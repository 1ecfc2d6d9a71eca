/*
 * Finds passes of a looped stretch in a recording by sliding a 64-frame probe, taken from the
 * middle of the stretch, over every offset of the recording and scoring each by correlation. Each
 * strong peak is confirmed by an exact frame match, then grown backwards and forwards for as long
 * as recording and reference agree frame for frame. The frames between one pass and the next are
 * counted as extra, and the silent ones among them noted. timelineOffset uses the same correlation
 * to line up a lossy decode with its source.
 */
#include "LoopPasses.h"

#include <algorithm>

namespace {

// White noise makes 64 frames unique in a recording many minutes long.
constexpr qint64 kProbeFrames = 64;

qint64 dot(const qint16* a, const qint16* b, qint64 count)
{
    qint64 sum = 0;
    for (qint64 i = 0; i < count; ++i)
        sum += qint32(a[i]) * b[i];
    return sum;
}

} // namespace

std::vector<LoopPass> findLoopPasses(const Pcm& recording, const Pcm& reference, qint64 from, qint64 to)
{
    std::vector<LoopPass> passes;
    const int ch = reference.channels;
    // The probe is centred on the stretch: from 1000 and to 3000 give 1000 + 1000 - 32 = 1968, so
    // the probe covers frames 1968 to 2031.
    const qint64 probeAt = from + (to - from) / 2 - kProbeFrames / 2;
    // Every start at which a whole probe fits in the recording: a recording of 100 frames gives
    // 37.
    const qint64 offsets = recording.frames() - kProbeFrames + 1;
    if (recording.channels != ch || probeAt < 0 || probeAt + kProbeFrames > reference.frames() || offsets <= 0)
        return passes;

    const qint16* probe = reference.samples.data() + probeAt * ch;
    std::vector<qint64> score(static_cast<size_t>(offsets));
    for (qint64 p = 0; p < offsets; ++p)
        score[size_t(p)] = dot(recording.samples.data() + p * ch, probe, kProbeFrames * ch);
    // A peak must reach half the best score anywhere, so weaker echoes of the probe are passed
    // over.
    const qint64 threshold = *std::max_element(score.begin(), score.end()) / 2;

    // Half the stretch's length: after a peak the search jumps this far, so one pass is not found
    // twice, while the next pass, a whole stretch later, still is.
    const qint64 spacing = std::max<qint64>(1, (to - from) / 2);
    qint64 recordedEnd = 0; // where the previous pass ends in the recording
    for (qint64 p = 0; p < offsets; ++p) {
        if (score[size_t(p)] <= 0 || score[size_t(p)] < threshold)
            continue;
        qint64 peak = p;
        for (qint64 q = p; q < std::min(offsets, p + spacing); ++q)
            if (score[size_t(q)] > score[size_t(peak)])
                peak = q;
        // The loop's ++p then lands exactly at peak + spacing.
        p = peak + spacing - 1;
        if (!recording.sameFrame(peak, reference, probeAt))
            continue; // sounds like the middle of the stretch, but is not it
        const qint64 lag = peak - probeAt; // recording frame = reference frame + lag
        qint64 first = probeAt;
        // Growing backwards stops at recordedEnd, so a pass never takes frames already given to
        // the one before it.
        while (first > 0 && first - 1 + lag >= recordedEnd && recording.sameFrame(first - 1 + lag, reference, first - 1))
            --first;
        qint64 last = probeAt;
        while (last + 1 < reference.frames() && last + 1 + lag < recording.frames()
               && recording.sameFrame(last + 1 + lag, reference, last + 1))
            ++last;
        LoopPass pass{first + lag, first, last + 1, first + lag - recordedEnd, 0};
        for (qint64 f = recordedEnd; f < pass.at; ++f)
            pass.silent += std::all_of(recording.samples.begin() + f * ch, recording.samples.begin() + (f + 1) * ch,
                                       [](qint16 s) { return s == 0; });
        passes.push_back(pass);
        recordedEnd = last + 1 + lag;
    }
    return passes;
}

qint64 timelineOffset(const Pcm& decoded, const Pcm& source, qint64 at, int maxLag)
{
    const int ch = decoded.channels;
    // Up to 4096 frames are compared, fewer when `at` is near the end of `decoded`.
    const qint64 span = std::min<qint64>(4096, decoded.frames() - at);
    qint64 best = 0;
    qint64 bestScore = 0;
    for (qint64 lag = -maxLag; lag <= maxLag; ++lag) {
        if (at + lag < 0 || at + lag + span > source.frames())
            continue;
        const qint64 s = dot(decoded.samples.data() + at * ch, source.samples.data() + (at + lag) * ch, span * ch);
        // Only a positive score counts: with none, the offset stays 0.
        if (s > bestScore) {
            bestScore = s;
            best = lag;
        }
    }
    return best;
}
