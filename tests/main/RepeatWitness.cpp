#include "RepeatWitness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace {

using Clock = SoundServer::Clock;
using HeardRuns::Run;

using Repeat = Engine::RepeatState;

const char* nameOf(PlayerButton button)
{
    const char* const names[] = {"play", "exit", "repeat", "to end", "open", "pause", "continue", "forward", "back", "stop"};
    return names[size_t(button)];
}

const char* nameOf(Repeat state)
{
    return state == Repeat::Repeating ? "repeating" : state == Repeat::PlayingOn ? "playing on" : "idle";
}

// Pieces shorter than this cannot be located (see HeardRuns); a flush
// right after a restart can leave one that short.
constexpr qint64 kTinyPiece = 16;
// The goal for a mark is 10 ms (see the callers); past this it is plainly wrong.
constexpr double kMarkLimitMs = 50;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QString median(std::vector<double> v, const char* unit)
{
    if (v.empty())
        return QStringLiteral("n/a");
    std::sort(v.begin(), v.end());
    return QStringLiteral("median %1 %4, %2..%3 %4")
        .arg(v[v.size() / 2], 0, 'f', 2)
        .arg(v.front(), 0, 'f', 2)
        .arg(v.back(), 0, 'f', 2)
        .arg(QString::fromLatin1(unit));
}

} // namespace

void RepeatWitness::check(const std::vector<Run>& runs, qint64 firstFrame, const SoundServer& server,
                          const std::vector<PlayerAction>& actions, bool wave, int rate, double passLimitMs)
{
    auto frameOf = [rate](double msValue) { return msValue <= 0 ? qint64(0) : (qint64(msValue) * rate + 999) / 1000; };
    auto framesToMs = [rate](qint64 frames) { return frames * 1000.0 / rate; };
    auto startTime = [&](const Run& r) { return server.timeHeard(firstFrame + r.at); };
    auto endTime = [&](const Run& r) { return server.timeHeard(firstFrame + r.at + r.frames); };
    auto isSound = [](const Run& r) { return r.sourceFrame >= 0; };

    // The run heard at `t`, or null.
    auto runAt = [&](Clock::time_point t) -> const Run* {
        const qint64 f = server.frameHeardAt(t) - firstFrame;
        auto it = std::upper_bound(runs.begin(), runs.end(), f, [](qint64 v, const Run& r) { return v < r.at; });
        if (it == runs.begin())
            return nullptr;
        --it;
        return f < it->at + it->frames ? &*it : nullptr;
    };
    // The source frame heard at `t`: in a short silence (a seam), the last one before it.
    auto sourceHeardAt = [&](Clock::time_point t) -> qint64 {
        const qint64 f = server.frameHeardAt(t) - firstFrame;
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            if (it->at > f)
                continue;
            if (isSound(*it))
                return it->sourceFrame + std::min(f - it->at, it->frames - 1);
            if (f - (it->at) > rate / 50)
                return -1;
        }
        return -1;
    };
    // The latest actions done by `t` (the last, and the one before it if it
    // came within `windowMs`): the state a jump heard at `t` may come from.
    // A command's sound can start before the window has logged it (the
    // audio thread is quicker than a busy window thread): an action counts
    // from its press on.
    auto statesAt = [&](Clock::time_point t, double windowMs) {
        std::vector<const PlayerAction*> found;
        for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
            if (it->pressed > t)
                continue;
            found.push_back(&*it);
            if (found.size() == 2 || ms(t - it->done) > windowMs)
                break;
        }
        if (found.size() == 2 && ms(t - found[0]->done) > windowMs)
            found.pop_back();
        return found;
    };
    // The first action that took effect after `t`.
    auto nextActionAfter = [&](Clock::time_point t) -> const PlayerAction* {
        for (const PlayerAction& a : actions)
            if (a.done > t)
                return &a;
        return nullptr;
    };

    // Every run of sound either goes on from the one before it, or starts
    // where the engine's state says a play starts; silence between two runs
    // that go on from each other is a stutter unless the learner paused.
    const Run* previous = nullptr;
    for (const Run& run : runs) {
        if (run.sourceFrame == HeardRuns::Foreign) {
            if (run.frames > kTinyPiece)
                faults << QStringLiteral("%1 frames of foreign sound at sink frame %2").arg(run.frames).arg(firstFrame + run.at);
            continue;
        }
        if (!isSound(run))
            continue;
        if (previous && run.sourceFrame == previous->sourceFrame + previous->frames) {
            if (run.at > previous->at + previous->frames) {
                bool paused = false;
                // The learner paused, or left a stopped pass just where it
                // ended, before the sound went on: before the sink had it
                // (PulseAudio's pipe sink, woken late, catches up on a
                // schedule that puts it earlier).
                const Clock::time_point resumed = std::max(startTime(run), server.timeArrived(firstFrame + run.at));
                for (const PlayerAction& a : actions)
                    paused |= a.done >= endTime(*previous) - std::chrono::milliseconds(60) && a.pressed <= resumed;
                if (!paused) {
                    ++stutters;
                    // The actions around it, so that a failure far away can be read.
                    QStringList near;
                    const Clock::time_point silent = endTime(*previous);
                    for (const PlayerAction& a : actions)
                        if (std::abs(ms(a.pressed - silent)) < 2000)
                            near << QStringLiteral("%1 (%2, then %3) pressed at %4 ms, done at %5 ms")
                                        .arg(QLatin1String(nameOf(a.command)))
                                        .arg(QLatin1String(nameOf(a.repeatBefore)))
                                        .arg(QLatin1String(nameOf(a.repeatAfter)))
                                        .arg(ms(a.pressed - silent), 0, 'f', 1)
                                        .arg(ms(a.done - silent), 0, 'f', 1);
                    faults << QStringLiteral("%1 ms of silence inside the sound at source frame %2; the sound resumed "
                                             "at %3 ms (reached the sink at %4 ms); around it: %5")
                                  .arg(framesToMs(run.at - previous->at - previous->frames), 0, 'f', 1)
                                  .arg(run.sourceFrame)
                                  .arg(ms(startTime(run) - silent), 0, 'f', 1)
                                  .arg(ms(resumed - silent), 0, 'f', 1)
                                  .arg(near.isEmpty() ? QStringLiteral("nothing") : near.join(QStringLiteral("; ")));
                }
            }
            previous = &run;
            continue;
        }
        if (run.frames <= kTinyPiece) {
            previous = &run;
            continue;
        }
        std::set<qint64> allowed;
        const auto states = statesAt(startTime(run), 80);
        for (const PlayerAction* a : states) {
            allowed.insert(frameOf(a->segmentStart));
            allowed.insert(frameOf(a->segmentEnd));
            if (wave)
                allowed.insert(frameOf(a->pausePosition));
            if (a->command == PlayerButton::Play && !wave)
                allowed.insert(0);
        }
        if (!allowed.count(run.sourceFrame))
            faults << QStringLiteral("a run starts at source frame %1 (%2 ms), where nothing the learner did starts one")
                          .arg(run.sourceFrame)
                          .arg(framesToMs(run.sourceFrame), 0, 'f', 1);
        // A pass: it starts at the segment start while repeating, and ends at the mark.
        const PlayerAction* state = states.empty() ? nullptr : states.front();
        const bool pass = state && state->repeatAfter == Repeat::Repeating
                          && (run.sourceFrame == frameOf(state->segmentStart)
                              || (wave && state->command == PlayerButton::Continue
                                  && run.sourceFrame == frameOf(state->pausePosition)));
        if (pass) {
            ++passes;
            if (previous && previous->frames > kTinyPiece && run.at > previous->at + previous->frames)
                seamGapsMs.push_back(framesToMs(run.at - previous->at - previous->frames));
            const PlayerAction* next = nextActionAfter(startTime(run));
            const bool interrupted = next && next->pressed < endTime(run) + std::chrono::milliseconds(60);
            if (!interrupted) {
                const qint64 mark = frameOf(state->segmentEnd);
                const qint64 end = run.sourceFrame + run.frames;
                const double over = framesToMs(end - mark);
                overshootsMs.push_back(over);
                if (wave ? end != mark : (end < mark || over > passLimitMs))
                    faults << QStringLiteral("a pass from %1 ms ends %2 ms past its mark at %3 ms; then %4")
                                  .arg(state->segmentStart)
                                  .arg(over, 0, 'f', 2)
                                  .arg(state->segmentEnd)
                                  .arg(&run + 1 < runs.data() + runs.size()
                                           ? QStringLiteral("%1 frames of %2").arg((&run)[1].frames).arg((&run)[1].sourceFrame)
                                           : QStringLiteral("nothing"));
            }
        }
        previous = &run;
    }

    for (size_t i = 0; i < actions.size(); ++i) {
        const PlayerAction& a = actions[i];
        if (a.command != PlayerButton::Repeat)
            continue;
        if (a.repeatBefore == Repeat::PlayingOn && a.repeatAfter == Repeat::Repeating) {
            // The mark is the sample the learner heard at the press. The wave
            // side jumps a ms or two after it, closer than the sink's timing
            // can be told apart: follow the run heard a little before the
            // press on to the press (or to its end, if it stopped before).
            qint64 heard = -1;
            if (const Run* before = runAt(a.pressed - std::chrono::milliseconds(30)); before && isSound(*before)) {
                const qint64 f = server.frameHeardAt(a.pressed) - firstFrame;
                heard = before->sourceFrame + std::min(f - before->at, before->frames - 1);
            } else {
                heard = sourceHeardAt(a.pressed);
            }
            if (heard < 0)
                continue;
            const double error = framesToMs(frameOf(a.segmentEnd) - heard);
            markErrorsMs.push_back(error);
            // The streaming side plays on until its loop tick sees the mark: the run
            // heard at the press is the first pass, and it ends past the mark too.
            const Run* playing = runAt(a.pressed);
            if (!wave && playing && isSound(*playing)) {
                const double over = framesToMs(playing->sourceFrame + playing->frames - frameOf(a.segmentEnd));
                const PlayerAction* next = i + 1 < actions.size() ? &actions[i + 1] : nullptr;
                if (!next || next->pressed > endTime(*playing) + std::chrono::milliseconds(60)) {
                    firstOvershootsMs.push_back(over);
                    if (over > passLimitMs || over < 0)
                        faults << QStringLiteral("the first pass to the mark at %1 ms ends %2 ms past it")
                                      .arg(a.segmentEnd)
                                      .arg(over, 0, 'f', 2);
                }
            }
            if (std::abs(error) > kMarkLimitMs + SoundServer::timingSlackMs()) {
                const Run* then = runAt(a.pressed - std::chrono::milliseconds(3));
                faults << QStringLiteral("a mark at %1 ms, %2 ms from the sample heard at the press (a run from %3 ms heard since %4 ms before; "
                                         "the command before: %5, %6 ms before)")
                              .arg(a.segmentEnd)
                              .arg(error, 0, 'f', 2)
                              .arg(then ? framesToMs(then->sourceFrame) : -1.0, 0, 'f', 1)
                              .arg(then ? ms(a.pressed - startTime(*then)) : -1.0, 0, 'f', 1)
                              .arg(QLatin1String(i > 0 ? nameOf(actions[i - 1].command) : "none"))
                              .arg(i > 0 ? ms(a.pressed - actions[i - 1].done) : -1.0, 0, 'f', 1);
            }
        } else if (a.repeatBefore == Repeat::Repeating && a.repeatAfter == Repeat::PlayingOn) {
            // Leaving repeat: play goes on from the mark, whenever the press came.
            ++resumes;
            const Clock::time_point look = a.done + std::chrono::milliseconds(250);
            if (i + 1 < actions.size() && actions[i + 1].pressed < look + std::chrono::milliseconds(10))
                continue;
            // The sound then comes from a run that went through the mark after
            // the press: one that starts there, or, when the press came just as
            // a pass stopped at the mark, the pass going straight on.
            const Run* run = runAt(look);
            const qint64 mark = frameOf(a.segmentEnd);
            const bool through = run && isSound(*run) && run->sourceFrame <= mark && run->sourceFrame + run->frames > mark;
            const Clock::time_point markHeard = through ? server.timeHeard(firstFrame + run->at + (mark - run->sourceFrame))
                                                        : Clock::time_point();
            const bool resumed = through && markHeard >= a.pressed - std::chrono::milliseconds(30) && markHeard <= look;
            if (resumed)
                resumeDelaysMs.push_back(std::max(0.0, ms(markHeard - a.pressed)));
            if (!resumed) {
                QString heardThen = QStringLiteral("(none)");
                if (run && isSound(*run))
                    heardThen = QStringLiteral("a run starting at %1 ms, heard from %2 ms after the press")
                                    .arg(framesToMs(run->sourceFrame), 0, 'f', 1)
                                    .arg(ms(startTime(*run) - a.pressed), 0, 'f', 1);
                faults << QStringLiteral("left repeat at mark %1 ms (pass from %2 ms), but 250 ms later the sound came from %3")
                              .arg(a.segmentEnd)
                              .arg(i > 0 ? actions[i - 1].segmentStart : 0)
                              .arg(heardThen);
            }
        }
    }
}

double RepeatWitness::share(const std::vector<double>& values, double limit)
{
    if (values.empty())
        return 1;
    return double(std::count_if(values.begin(), values.end(), [limit](double v) { return v <= limit; })) / double(values.size());
}

QString RepeatWitness::summary() const
{
    return QStringLiteral("%1 passes, %2 resumes, %3 marks: mark minus heard %4; pass overshoot %5 (first passes %6); "
                          "seam gap %7; press to the mark heard on leaving %8; %9 stutters, %10 faults")
        .arg(passes)
        .arg(resumes)
        .arg(markErrorsMs.size())
        .arg(median(markErrorsMs, "ms"), median(overshootsMs, "ms"), median(firstOvershootsMs, "ms"),
             median(seamGapsMs, "ms"), median(resumeDelaysMs, "ms"))
        .arg(stutters)
        .arg(faults.size());
}
