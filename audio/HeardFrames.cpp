#include "HeardFrames.h"

#include <algorithm>

namespace {
// Figures older than this say little about the present: the sound card's
// clock and ours drift apart by tens of parts per million.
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
    // Anything the sink still held of what came before plays first. A figure
    // of the stream playing may have come in before this word (PipeWire, on
    // a busy machine): the start counts all the same, and the figure stays
    // as a bound.
    m_start = Mark{at, standing(at)};
    m_moving = true;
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
    // The highest of the recent figures: the newest counts however old,
    // older ones while they are fresh.
    std::optional<qint64> figure;
    for (auto f = m_figures.rbegin(); f != m_figures.rend(); ++f) {
        if (f != m_figures.rbegin() && now - f->at > kFigureLife)
            break;
        const qint64 bound = runOn(*f, now);
        if (!figure || bound > *figure)
            figure = bound;
    }
    if (figure && (!best || *figure < *best))
        best = figure;
    // It never goes back before where it started.
    const qint64 floor = m_start ? m_start->frame : m_stand.frame - m_sinkFrames;
    return std::clamp<qint64>(std::max(best.value_or(floor), floor), 0, sent);
}
