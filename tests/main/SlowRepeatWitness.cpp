#include "SlowRepeatWitness.h"

#include "ClickedTone.h"
#include "SoundServer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace SlowRepeatWitness {

namespace {

// A figure resting on when a press was made, this far off, is plainly wrong.
constexpr double kPlainlyWrongMs = 30;

// Passes of one stretch at one speed, found by their repeating: every full
// one the same frames as the first, and the one cut off after them.
struct Passes {
    std::vector<qint64> starts; // the full passes
    qint64 length = 0;          // frames of sound in each
    qint64 cutStart = -1;       // the pass cut off: where it started, and where it broke off
    qint64 cut = -1;
    qint64 end() const { return cut >= 0 ? cut : starts.back() + length; }
};

// A stereo recording, frame by frame.
struct Recording {
    const std::vector<qint16>& samples;
    int rate;

    qint64 frames() const { return qint64(samples.size()) / 2; }
    qint64 framesOf(double ms) const { return qint64(ms * rate / 1000); }
    double ms(qint64 frames) const { return frames * 1000.0 / rate; }
    bool silent(qint64 f) const { return samples[size_t(2 * f)] == 0 && samples[size_t(2 * f + 1)] == 0; }

    // The first frame of sound from `f` on.
    qint64 soundFrom(qint64 f) const
    {
        while (f < frames() && silent(f))
            ++f;
        return f;
    }
    // Where the sound from `f` on first stops for 5 ms, or `limit`.
    qint64 soundEnd(qint64 f, qint64 limit) const
    {
        limit = std::min(limit, frames());
        for (qint64 quiet = 0; f < limit; ++f) {
            quiet = silent(f) ? quiet + 1 : 0;
            if (quiet == framesOf(5))
                return f + 1 - quiet;
        }
        return limit;
    }
    // How many frames from `a` on equal those from `b` on, up to `limit`.
    qint64 sameAfter(qint64 a, qint64 b, qint64 limit) const
    {
        limit = std::min({limit, frames() - a, frames() - b});
        qint64 n = 0;
        while (n < limit && std::memcmp(&samples[size_t(2 * (a + n))], &samples[size_t(2 * (b + n))], 4) == 0)
            ++n;
        return n;
    }
    // How many frames just before `a` equal those just before `b`, up to `limit`.
    qint64 sameBefore(qint64 a, qint64 b, qint64 limit) const
    {
        limit = std::min({limit, a, b});
        qint64 n = 0;
        while (n < limit && std::memcmp(&samples[size_t(2 * (a - n - 1))], &samples[size_t(2 * (b - n - 1))], 4) == 0)
            ++n;
        return n;
    }
    // The first frame in [from, to) where the `length` frames at `at` come again, or -1.
    qint64 findCopy(qint64 at, qint64 length, qint64 from, qint64 to) const
    {
        to = std::min(to, frames() - length);
        for (qint64 c = std::max<qint64>(from, 0); c < to; ++c)
            if (samples[size_t(2 * c)] == samples[size_t(2 * at)] && sameAfter(c, at, length) == length)
                return c;
        return -1;
    }

    // The passes heard in [from, to): the first stretch of sound after
    // `from` that is heard again, and each time it is. Silence before and
    // after a pass (the wave device's loop leaves some) is no part of it.
    // The first pass is the frames until the next starts or the sound
    // stops; each pass after it must be those frames.
    Passes findPasses(qint64 from, qint64 to) const
    {
        Passes passes;
        const qint64 probeLength = framesOf(10);
        for (qint64 probe = from; probe < from + framesOf(2000) && probe + probeLength < to; probe += framesOf(10)) {
            // Silence repeats anywhere; sound only where it was played again.
            if (soundEnd(probe, probe + probeLength) < probe + probeLength)
                continue;
            const qint64 copy = findCopy(probe, probeLength, probe + framesOf(200), to);
            if (copy < 0)
                continue;
            // The pass starts as far back as the copy goes along with it, and
            // its sound goes on to the next pass or to a silence before it.
            qint64 start = probe - sameBefore(probe, copy, probe - std::max<qint64>(0, from - framesOf(200)));
            while (start < to && silent(start))
                ++start;
            qint64 end = soundEnd(start, start + (copy - probe));
            while (end > start && silent(end - 1))
                --end;
            if (end - start < framesOf(100))
                continue;
            passes.length = end - start;
            passes.starts.push_back(start);
            break;
        }
        if (passes.starts.empty())
            return passes;
        const qint64 first = passes.starts.front();
        constexpr qint64 kHead = 64;
        for (;;) {
            const qint64 after = passes.starts.back() + passes.length;
            const qint64 head = findCopy(first, kHead, after, std::min(to, after + framesOf(1200)));
            if (head < 0)
                break;
            const qint64 same = sameAfter(head, first, passes.length);
            if (same < passes.length) {
                passes.cutStart = head;
                passes.cut = head + same;
                break;
            }
            passes.starts.push_back(head);
        }
        return passes;
    }
};

} // namespace

QString Heard::summary() const
{
    QStringList passes;
    for (double e : passErrorsMs)
        passes << QString::number(e, 'f', 2);
    QStringList speeds;
    for (double s : speedsHeard)
        speeds << QString::number(s, 'f', 3);
    return QStringLiteral("mark %1 ms; pass length %2 ms; pitch %3 %; after the change %4 ms, after the pause %5 ms, "
                          "after leaving %6 ms; speeds heard %7")
        .arg(markErrorMs, 0, 'f', 2)
        .arg(passes.join(QStringLiteral(", ")))
        .arg(worstPitchPercent, 0, 'f', 3)
        .arg(changeErrorMs, 0, 'f', 2)
        .arg(resumeErrorMs, 0, 'f', 2)
        .arg(leaveErrorMs, 0, 'f', 2)
        .arg(speeds.join(QStringLiteral(", ")));
}

Heard measure(const std::vector<qint16>& samples, int rate, const std::vector<double>& onsets, const Moments& at,
              int speed, int other, bool wave)
{
    const Recording r{samples, rate};
    Heard heard;
    QStringList& faults = heard.faults;
    // The limit for every figure the sound alone gives. Those that rest on
    // when a press or a change was made are held to it by the caller (see
    // Heard::timingErrorsMs); past this they are plainly wrong.
    const double limitMs = 10;
    const double timingLimitMs = kPlainlyWrongMs + SoundServer::timingSlackMs();
    const double markS = at.segmentEndMs / 1000;
    using Clicks = std::vector<ClickedTone::Click>;
    // A fresh stretch places its first clicks loosely: they are left out.
    auto clicksIn = [&](qint64 from, qint64 to) { return ClickedTone::locate(samples, from + r.framesOf(150), to, rate); };
    auto sourceAt = [&](const Clicks& clicks, qint64 frame, int percent) {
        return ClickedTone::sourceAt(clicks, onsets, double(frame), rate, percent / 100.0);
    };
    auto what = [](const char* text) { return QLatin1String(text); };

    // The tone between the clicks at 440 Hz, and unbroken over [from, to).
    auto checkTone = [&](const char* part, const Clicks& clicks, qint64 from, qint64 to) {
        if (const auto hz = ClickedTone::worstToneHz(samples, clicks, rate)) {
            const double percent = (*hz / ClickedTone::kToneHz - 1) * 100;
            if (std::abs(percent) > std::abs(heard.worstPitchPercent))
                heard.worstPitchPercent = percent;
            if (std::abs(percent) > 0.5)
                faults << QStringLiteral("%1: the 440 Hz tone is heard at %2 Hz").arg(what(part)).arg(*hz, 0, 'f', 2);
        } else {
            faults << QStringLiteral("%1: too few clicks to hear the tone between").arg(what(part));
        }
        for (const auto& hole : ClickedTone::holes(samples, from, to, r.framesOf(1)))
            faults << QStringLiteral("%1: the tone breaks off for %2 ms at frame %3 of the recording")
                          .arg(what(part))
                          .arg(r.ms(hole.frames), 0, 'f', 1)
                          .arg(hole.at);
    };
    const qint64 stretch = (qint64(at.segmentEndMs) * rate + 999) / 1000 - (qint64(at.segmentStartMs) * rate + 999) / 1000;
    auto checkLength = [&](const char* part, const Passes& p, int percent) {
        const double expected = r.ms(stretch) * 100 / percent;
        const double error = r.ms(p.length) - expected;
        heard.passErrorsMs.push_back(error);
        if (std::abs(error) > limitMs)
            faults << QStringLiteral("%1: a pass lasts %2 ms, the stretch of %3 ms at %4 % %5 ms")
                          .arg(what(part))
                          .arg(r.ms(p.length), 0, 'f', 2)
                          .arg(r.ms(stretch), 0, 'f', 2)
                          .arg(percent)
                          .arg(expected, 0, 'f', 2);
    };
    // The sound after a jump, over [from, to): from the source moment
    // `expectedS`, at `percent` of the source's speed, the tone whole.
    auto checkJump = [&](const char* part, qint64 from, qint64 to, double expectedS, int percent, double limit,
                         double* error) {
        const Clicks clicks = clicksIn(from, to);
        const auto start = clicks.size() >= 2 ? sourceAt(clicks, from, percent) : std::nullopt;
        const auto speedHeard = ClickedTone::speedOf(clicks, onsets, rate);
        if (!start || !speedHeard) {
            faults << QStringLiteral("%1: too few clicks heard to tell from where").arg(what(part));
            return;
        }
        *error = (*start - expectedS) * 1000;
        heard.speedsHeard.push_back(*speedHeard);
        if (std::abs(*error) > limit)
            faults << QStringLiteral("%1: the sound goes on from %2 ms of the source, %3 ms from %4 ms")
                          .arg(what(part))
                          .arg(*start * 1000, 0, 'f', 2)
                          .arg(*error, 0, 'f', 2)
                          .arg(expectedS * 1000, 0, 'f', 2);
        // The clicks of a stretch come a few ms early or late each: the
        // speed is measured by the passes' lengths, to the frame; here only
        // that it is the new one and not the old.
        if (std::abs(*speedHeard * 100 - percent) > 10)
            faults << QStringLiteral("%1: heard at %2 % of the source's speed, not %3 %")
                          .arg(what(part))
                          .arg(*speedHeard * 100, 0, 'f', 1)
                          .arg(percent);
        checkTone(part, clicks, from, to);
    };

    // The passes at the speed first set, at the other one, and at the first again.
    const Passes first = r.findPasses(at.repeatPressed, at.speedChanged + r.framesOf(300));
    if (first.starts.size() < 2) {
        faults << QStringLiteral("the passes before the change of speed are not heard alike (%1 full passes)")
                      .arg(first.starts.size());
        return heard;
    }
    const Passes changed = r.findPasses(first.end(), at.paused + r.framesOf(300));
    if (changed.starts.empty() || changed.cut < 0) {
        faults << QStringLiteral("the passes after the change of speed are not heard alike (%1 full passes, %2)")
                      .arg(changed.starts.size())
                      .arg(changed.cut < 0 ? QStringLiteral("none cut off by the pause") : QStringLiteral("one cut off"));
        return heard;
    }
    const Passes again = r.findPasses(changed.end(), at.leftPressed + r.framesOf(300));
    if (again.starts.empty()) {
        faults << QStringLiteral("no full pass after the pause");
        return heard;
    }
    if (again.length != first.length || r.sameAfter(again.starts.front(), first.starts.front(), first.length) != first.length)
        faults << QStringLiteral("a pass after the pause, back at the first speed, is not the same as those before");

    // The mark: the source heard at the press.
    if (const auto atPress = sourceAt(clicksIn(r.soundFrom(0), first.starts.front()), at.repeatPressed, speed)) {
        heard.markErrorMs = (markS - *atPress) * 1000;
        if (std::abs(heard.markErrorMs) > timingLimitMs)
            faults << QStringLiteral("the mark at %1 ms is %2 ms from the source heard at the press")
                          .arg(at.segmentEndMs)
                          .arg(heard.markErrorMs, 0, 'f', 2);
    } else {
        faults << QStringLiteral("too few clicks before the press to tell what was heard then");
    }

    // Each pass as long as the stretch over its speed, the tone whole at 440
    // Hz in it; on the streaming side, across the seams too.
    checkLength("at the first speed", first, speed);
    checkLength("at the other speed", changed, other);
    checkTone("a pass at the first speed", clicksIn(first.starts.front(), first.starts.front() + first.length),
              first.starts.front(), wave ? first.starts.front() + first.length : first.end());
    checkTone("a pass at the other speed", clicksIn(changed.starts.front(), changed.starts.front() + changed.length),
              changed.starts.front(), wave ? changed.starts.front() + changed.length : changed.end());

    // Where a change of speed, a pause or leaving the loop takes the sound
    // on from: the source heard at a moment of the pass then cut off, which
    // plays as the first full pass does. A change of speed goes on from the
    // source heard as it is made. After a pause the streaming player goes on
    // from the first frame not heard: the server plays out what it cannot
    // take back (on PulseAudio up to 20 ms past the press), and no sound is
    // heard twice; the wave device reopens at the position read at the press.
    auto heardInPass = [&](const Passes& p, qint64 frame, int percent) {
        const qint64 passStart = p.cutStart >= 0 ? p.cutStart : p.starts.back();
        const qint64 firstPass = p.starts.front();
        return sourceAt(clicksIn(firstPass, firstPass + p.length), firstPass + frame - passStart, percent);
    };
    const auto atChange = heardInPass(first, at.speedChanged, speed);
    const auto atPause = heardInPass(changed, wave ? at.paused : changed.end(), other);
    if (!atChange || !atPause) {
        faults << QStringLiteral("too few clicks in a pass to tell what was heard at the change of speed or the pause");
        return heard;
    }
    // On the wave side the rest of a pass ends in silence before the next pass.
    auto restOfPass = [&](qint64 from, qint64 nextPass) { return wave ? r.soundEnd(from, nextPass) : nextPass; };
    const qint64 afterChange = r.soundFrom(first.end());
    const qint64 afterPause = r.soundFrom(changed.end());
    const qint64 afterLeaving = r.soundFrom(again.end());
    checkJump("after the change of speed", afterChange, restOfPass(afterChange, changed.starts.front()), *atChange,
              other, timingLimitMs, &heard.changeErrorMs);
    checkJump("after the pause", afterPause, restOfPass(afterPause, again.starts.front()), *atPause, speed,
              timingLimitMs, &heard.resumeErrorMs);
    checkJump("after leaving the loop", afterLeaving, r.soundEnd(afterLeaving, afterLeaving + r.framesOf(500)), markS, speed,
              limitMs, &heard.leaveErrorMs);
    heard.timingErrorsMs = {heard.markErrorMs, heard.changeErrorMs, heard.resumeErrorMs};
    return heard;
}

} // namespace SlowRepeatWitness
