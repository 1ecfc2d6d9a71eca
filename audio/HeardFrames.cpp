#include "HeardFrames.h"

#include <algorithm>

namespace {
// Figures older than this no longer bound the present: the sound card's clock
// and ours drift apart by tens of parts per million.
constexpr auto kFigureLife = std::chrono::seconds(1);
constexpr size_t kMostFigures = 32;
} // namespace

void HeardFrames::flushed()
{
    stopped(0, 0, Clock::now());
}

void HeardFrames::stopped(qint64 next, qint64 sinkFrames, Clock::time_point at)
{
    m_moving = false;
    m_stand = {at, next};
    m_sinkFrames = std::max<qint64>(0, sinkFrames);
    m_start.reset();
    m_figures.clear();
}

void HeardFrames::started(Clock::time_point at)
{
    if (m_start)
        return;
    if (m_moving) {
        // A figure of the stream playing came in before the server's word
        // that it started (PipeWire, on a busy machine): the start still
        // counts, and the figures, a cycle ahead, stay as bounds.
        m_start = Mark{at, standing(at)};
        return;
    }
    // Anything the sink still held of what came before plays first.
    m_start = Mark{at, standing(at)};
    m_moving = true;
    m_figures.clear();
}

void HeardFrames::measured(qint64 frame, bool playing, Clock::time_point at)
{
    if (!playing)
        return;
    if (!m_moving) {
        // Playing without having said it started (PulseAudio after a flush):
        // from here on the figures alone tell.
        m_moving = true;
        m_start.reset();
        m_figures.clear();
    }
    if (m_figures.size() == kMostFigures)
        m_figures.erase(m_figures.begin());
    m_figures.push_back({at, frame});
}

qint64 HeardFrames::framesBetween(Clock::time_point from, Clock::time_point to) const
{
    return qint64(std::max(0.0, std::chrono::duration<double>(to - from).count()) * m_rate);
}

// Where a moving stream has got to by `now` from a mark.
qint64 HeardFrames::runOn(const Mark& mark, Clock::time_point now) const
{
    return mark.frame + framesBetween(mark.at, now);
}

// Where a stream that stood has got to by `now`: the sink plays out what it held.
qint64 HeardFrames::standing(Clock::time_point now) const
{
    return m_stand.frame - std::max<qint64>(0, m_sinkFrames - framesBetween(m_stand.at, now));
}

qint64 HeardFrames::heard(qint64 sent, Clock::time_point now) const
{
    if (!m_moving)
        return std::clamp<qint64>(standing(now), 0, sent);
    std::optional<qint64> best;
    if (m_start)
        best = runOn(*m_start, now);
    for (auto figure = m_figures.rbegin(); figure != m_figures.rend(); ++figure) {
        // The newest figure counts however old; older ones while they are fresh.
        if (figure != m_figures.rbegin() && now - figure->at > kFigureLife)
            break;
        const qint64 bound = runOn(*figure, now);
        if (!best || bound < *best)
            best = bound;
    }
    // It never goes back before where it started.
    const qint64 floor = m_start ? m_start->frame : m_stand.frame - m_sinkFrames;
    return std::clamp<qint64>(std::max(best.value_or(floor), floor), 0, sent);
}
