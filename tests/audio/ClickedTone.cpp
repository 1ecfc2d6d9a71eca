/*
 * Generates the clicked-tone test recording and reads back from a played recording which source
 * moments were heard. make builds a tone with 30 pitch-coded clicks. locate high-passes the left
 * channel, finds the clicks' onsets and names each click from its strongest pitch. sourceAt and
 * speedOf turn those clicks into a source time and a playback speed. worstToneHz low-passes the
 * tone between neighbouring clicks to measure its pitch, and holes finds runs where the tone is
 * silent.
 */
#include "ClickedTone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ClickedTone {

namespace {

// Clicks start at 50 ms and follow every 100 ms, so the 30th starts at 2.95 s and ends before the
// 3 s end.
constexpr double kFirstClickSeconds = 0.05;
constexpr double kClickEverySeconds = 0.1;
constexpr int kClickAmplitude = 8000;
constexpr double kClickSeconds = 0.02;
// The click's envelope is exp(-t/4 ms): after its 20 ms length it has fallen to about e^-5 of its
// start.
constexpr double kClickDecaySeconds = 0.004;

// Neighbours in time lie far apart in pitch.
double clickHz(int index)
{
    // Since 7 and 30 share no factor, each index gets its own pitch from 1500 to 5850 Hz in 150 Hz
    // steps: index 0 gives 1500, 1 gives 2550, 2 gives 3600 and 5 gives 2250.
    return 1500 + 150.0 * ((index * 7) % kClicks);
}

// A fourth-order Butterworth filter (two second-order sections), run
// forwards and then backwards so that it delays nothing.
class Filter {
public:
    enum class Kind { LowPass, HighPass };
    Filter(Kind kind, double cornerHz, int rate)
    {
        // The Q values of the two second-order sections that make up a fourth-order Butterworth
        // response.
        const double q[2] = {0.54119610, 1.3065630};
        for (int i = 0; i < 2; ++i) {
            const double w = 2 * M_PI * cornerHz / rate;
            const double alpha = std::sin(w) / (2 * q[i]);
            const double c = std::cos(w);
            const double a0 = 1 + alpha;
            Section& s = m_sections[i];
            // Biquad coefficients divided by a0, so that the difference equation below has no a0
            // term.
            s.b1 = (kind == Kind::LowPass ? 1 - c : -(1 + c)) / a0;
            s.b0 = s.b2 = (kind == Kind::LowPass ? 1 - c : 1 + c) / 2 / a0;
            s.a1 = -2 * c / a0;
            s.a2 = (1 - alpha) / a0;
        }
    }

    // Each pass starts each section from zero state, and the settle frames in filtered absorb the
    // start-up.
    void apply(std::vector<double>& x) const
    {
        for (int direction = 0; direction < 2; ++direction) {
            for (const Section& s : m_sections) {
                double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                for (double& v : x) {
                    const double y = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
                    x2 = x1;
                    x1 = v;
                    y2 = y1;
                    y1 = y;
                    v = y;
                }
            }
            // Reversing after each direction means the second pass runs backwards, and the second
            // reverse restores the original order.
            std::reverse(x.begin(), x.end());
        }
    }

private:
    struct Section {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    Section m_sections[2];
};

// The left channel of [from, to) through `filter`, which settles on frames
// either side of it where there are any.
std::vector<double> filtered(const std::vector<qint16>& recording, qint64 from, qint64 to, const Filter& filter)
{
    constexpr qint64 kSettleFrames = 512;
    // Samples are interleaved stereo, so half the sample count is the frame count.
    const qint64 frames = qint64(recording.size()) / 2;
    from = std::clamp<qint64>(from, 0, frames);
    // Clamped so that to is never below from; the result is then empty rather than of negative
    // size.
    to = std::clamp<qint64>(to, from, frames);
    const qint64 a = std::max<qint64>(0, from - kSettleFrames);
    const qint64 b = std::min(frames, to + kSettleFrames);
    std::vector<double> x;
    x.reserve(size_t(b - a));
    for (qint64 i = a; i < b; ++i)
        x.push_back(recording[size_t(2 * i)]);
    filter.apply(x);
    // Drops the settle frames, so the result has exactly to - from values.
    return {x.begin() + (from - a), x.begin() + (to - a)};
}

// The tone's pitch over `x` from its zero crossings, each found between the
// two samples on either side of it; 0 with fewer than two.
double pitchHz(const std::vector<double>& x, int rate)
{
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if ((x[i - 1] < 0) == (x[i] < 0))
            continue;
        // Linear interpolation puts the crossing between the two samples, for sub-sample accuracy.
        last = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
        if (count++ == 0)
            first = last;
    }
    // Crossings come twice per cycle: 11 crossings over 500 frames at 44100 Hz give 5 /
    // (500/44100) = 441 Hz.
    return count < 2 ? 0 : (count - 1) / 2.0 / ((last - first) / rate);
}

// The strength of `hz` in x[from, from + n), under a Hann window.
double power(const std::vector<double>& x, size_t from, size_t n, double hz, int rate)
{
    // A single-frequency DFT term; samples past the end of x are left out, which weakens the
    // result near the end.
    double re = 0, im = 0;
    for (size_t j = 0; j < n && from + j < x.size(); ++j) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(j) / double(n));
        const double phase = 2 * M_PI * hz * double(j) / rate;
        re += x[from + j] * w * std::cos(phase);
        im += x[from + j] * w * std::sin(phase);
    }
    return re * re + im * im;
}

} // namespace

std::vector<qint16> make(int rate)
{
    const qint64 frames = qint64(kSeconds * rate);
    std::vector<qint16> out(size_t(frames * 2));
    for (qint64 i = 0; i < frames; ++i) {
        double v = kToneAmplitude * std::sin(2 * M_PI * kToneHz * double(i) / rate);
        // Selects the 100 ms slot a frame falls in; frames before 50 ms get a negative index and
        // no click.
        const int index = int(std::floor((double(i) / rate - kFirstClickSeconds) / kClickEverySeconds));
        if (index >= 0 && index < kClicks) {
            // t is measured from the click's start rounded to a whole frame, so each click starts
            // exactly on a frame.
            const double t = double(i - std::lround((kFirstClickSeconds + index * kClickEverySeconds) * rate)) / rate;
            if (t >= 0 && t < kClickSeconds)
                v += kClickAmplitude * std::sin(2 * M_PI * clickHz(index) * t) * std::exp(-t / kClickDecaySeconds);
        }
        // Peaks reach at most 6000 + 8000 = 14000, well within the 16-bit range.
        out[size_t(2 * i)] = out[size_t(2 * i + 1)] = qint16(std::lround(v));
    }
    return out;
}

std::vector<Click> locate(const std::vector<qint16>& recording, qint64 from, qint64 to, int rate)
{
    std::vector<Click> found;
    // The 1000 Hz high-pass removes the 440 Hz tone and keeps the clicks, whose pitches start at
    // 1500 Hz.
    const std::vector<double> y = filtered(recording, from, to, Filter(Filter::Kind::HighPass, 1000, rate));
    const qint64 n = qint64(y.size());
    // At 44100 Hz this is 22 frames, so the envelope is a running maximum over 45 frames.
    const qint64 halfMs = rate / 2000;
    // The loudest the clicks' band is within half a millisecond of each frame.
    std::vector<double> envelope(size_t(n), 0);
    for (qint64 i = 0; i < n; ++i)
        for (qint64 j = std::max<qint64>(0, i - halfMs); j <= std::min(n - 1, i + halfMs); ++j)
            envelope[size_t(i)] = std::max(envelope[size_t(i)], std::abs(y[size_t(j)]));
    const qint64 search = rate * 15 / 1000;
    const qint64 whole = qint64(kClickSeconds * rate);
    // At 44100 Hz: a 661-frame peak search, a 882-frame whole click and a 529-frame naming window.
    const size_t named = size_t(rate * 12 / 1000);
    for (qint64 i = 0; i < n; ++i) {
        // 30% of the click amplitude, 2400, starts a candidate click.
        if (envelope[size_t(i)] < kClickAmplitude * 0.3)
            continue;
        qint64 peak = i;
        for (qint64 j = i; j < std::min(n, i + search); ++j)
            if (envelope[size_t(j)] > envelope[size_t(peak)])
                peak = j;
        // The onset: where the click's envelope first reaches half its height
        // (half a millisecond early, the envelope's reach, wherever it is heard).
        qint64 onset = std::max<qint64>(0, peak - search);
        while (onset < peak && envelope[size_t(onset)] < envelope[size_t(peak)] / 2)
            ++onset;
        // Skips 40 ms past the peak so that one click is not found twice; clicks are 100 ms apart
        // at normal speed.
        i = peak + rate * 40 / 1000;
        // A click that does not sound whole before the end of the range is skipped.
        if (onset + whole > n)
            continue;
        int best = -1;
        double bestPower = 0, secondPower = 0;
        for (int k = 0; k < kClicks; ++k) {
            const double p = power(y, size_t(onset), named, clickHz(k), rate);
            if (p > bestPower) {
                secondPower = bestPower;
                bestPower = p;
                best = k;
            } else {
                secondPower = std::max(secondPower, p);
            }
        }
        // A click is named only when its pitch is at least twice as strong as the runner-up; an
        // ambiguous one is dropped.
        if (bestPower >= 2 * secondPower)
            found.push_back({double(from + onset), best});
    }
    // Each click must agree with a neighbour: the next or the one before it,
    // heard at a plausible speed.
    std::vector<Click> agreed;
    // Neighbours are taken in found order; the speed compares 100 ms of source with the heard gap,
    // so at 44100 Hz frames between 2594 and 11025 apart agree.
    auto agree = [&](const Click& a, const Click& b) {
        if (std::abs(a.index - b.index) != 1)
            return false;
        const double speed = kClickEverySeconds * rate / std::abs(b.frame - a.frame);
        return speed > 0.4 && speed < 1.7;
    };
    for (size_t i = 0; i < found.size(); ++i)
        if ((i > 0 && agree(found[i - 1], found[i])) || (i + 1 < found.size() && agree(found[i], found[i + 1])))
            agreed.push_back(found[i]);
    return agreed;
}

// Example at 44100 Hz and speed 1: a click whose source onset is 0.35 s, heard at frame 20000,
// puts frame 22050 at 0.35 + 2050/44100 ≈ 0.3965 s. onsets needs an entry for every index the
// clicks carry.
std::optional<double> sourceAt(const std::vector<Click>& clicks, const std::vector<double>& onsets, double frame, int rate,
                               double speed)
{
    double sum = 0;
    int count = 0;
    for (const Click& c : clicks) {
        if (std::abs(c.frame - frame) > 0.4 * rate)
            continue;
        sum += onsets[size_t(c.index)] + (frame - c.frame) / rate * speed;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

// A least-squares slope of source seconds against heard seconds, which is the playback speed. It
// needs at least two clicks at distinct frames.
std::optional<double> speedOf(const std::vector<Click>& clicks, const std::vector<double>& onsets, int rate)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Click& c : clicks) {
        const double x = c.frame / rate;
        const double y = onsets[size_t(c.index)];
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    if (n < 2 || n * sxx - sx * sx <= 0)
        return std::nullopt;
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// Only consecutively named pairs are used; at speed 1 the window runs from 30 ms after one click
// to 5 ms before the next, 65 ms long.
std::optional<double> worstToneHz(const std::vector<qint16>& recording, const std::vector<Click>& clicks, int rate)
{
    std::optional<double> worst;
    // The 600 Hz low-pass keeps the tone and removes the clicks.
    const Filter lowPass(Filter::Kind::LowPass, 600, rate);
    for (size_t i = 0; i + 1 < clicks.size(); ++i) {
        if (clicks[i + 1].index != clicks[i].index + 1)
            continue;
        const qint64 from = qint64(clicks[i].frame) + rate * 30 / 1000;
        const qint64 to = qint64(clicks[i + 1].frame) - rate * 5 / 1000;
        if (to - from < rate * 15 / 1000)
            continue;
        const double hz = pitchHz(filtered(recording, from, to, lowPass), rate);
        // A window with under two crossings measures 0 Hz, which counts as 440 Hz off.
        if (!worst || std::abs(hz - kToneHz) > std::abs(*worst - kToneHz))
            worst = hz;
    }
    return worst;
}

// Reads the left channel only; below 600 counts as quiet. from is raised to 0 and to is lowered to
// the frame count.
std::vector<Hole> holes(const std::vector<qint16>& recording, qint64 from, qint64 to, qint64 minFrames)
{
    std::vector<Hole> found;
    to = std::min(to, qint64(recording.size()) / 2);
    qint64 quietFrom = -1;
    // The loop runs one past the last frame, where quiet is false, so a silent run that reaches
    // the end is still recorded.
    for (qint64 i = std::max<qint64>(from, 0); i <= to; ++i) {
        const bool quiet = i < to && std::abs(recording[size_t(2 * i)]) < kToneAmplitude / 10;
        if (quiet && quietFrom < 0)
            quietFrom = i;
        if (!quiet && quietFrom >= 0) {
            if (i - quietFrom >= minFrames)
                found.push_back({quietFrom, i - quietFrom});
            quietFrom = -1;
        }
    }
    return found;
}

} // namespace ClickedTone
