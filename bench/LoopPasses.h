#pragma once

#include "Pcm.h"

#include <vector>

// One pass of a looped stretch, as found in a recording of the loop.
struct LoopPass {
    qint64 at = 0;    // where its first frame lies in the recording
    qint64 first = 0; // the reference frame its first frame equals
    qint64 end = 0;   // one past the reference frame its last frame equals
    qint64 extra = 0; // frames before it that belong to no pass (silence, a fade-in, a repeat)
    qint64 silent = 0; // how many of those are silence
};

// Finds every pass of the stretch [from, to) of `reference` in `recording`:
// each place where the middle of the stretch recurs, grown both ways for as
// long as the recording equals the reference frame for frame. A pass that
// starts early or late, ends early or late, or comes after sound of its own
// shows as such; a bit-identical pass has first == from, end == to, extra == 0.
std::vector<LoopPass> findLoopPasses(const Pcm& recording, const Pcm& reference, qint64 from, qint64 to);

// The offset d for which frame t of `decoded` best matches frame t + d of
// `source` (|d| <= maxLag), judged by correlation around frame `at` so that a
// lossy decode is located as surely as an exact one. Same rate and channels.
qint64 timelineOffset(const Pcm& decoded, const Pcm& source, qint64 at, int maxLag);
